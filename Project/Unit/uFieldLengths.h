#pragma once
// The longest texts the database's text columns hold, in characters, as
// DB/schema.sql defines them. Editors accept no more than these.
namespace FieldLength {
constexpr int PlanTitle = 4000;      // theme_plan.title
constexpr int CardLastName = 1000;   // info.last_name
constexpr int CardFirstName = 1000;  // info.first_name
constexpr int CardSecondName = 1000; // info.second_name
constexpr int CardDepartment = 4000; // info.department
constexpr int CardDegree = 1000;     // info.degree
constexpr int CardCategory = 1000;   // info.category
constexpr int CardBookTitle = 4000;  // info.book_title
constexpr int CardBookStatus = 4000; // info.book_status
constexpr int CardUmkTitle = 4000;   // info.umk_title
} // namespace FieldLength
