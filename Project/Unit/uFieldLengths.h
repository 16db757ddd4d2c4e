#pragma once
// The longest texts the database's VARCHAR columns hold, in characters, as
// DB/schema.sql defines them. Editors accept no more than these; the text
// blob columns (the card's long texts, descriptions) have no such limit.
namespace FieldLength {
constexpr int PlanTitle = 4000;      // theme_plan.title
constexpr int CardLastName = 1000;   // info.last_name
constexpr int CardFirstName = 1000;  // info.first_name
constexpr int CardSecondName = 1000; // info.second_name
constexpr int CardDegree = 1000;     // info.degree
constexpr int CardCategory = 1000;   // info.category
} // namespace FieldLength
