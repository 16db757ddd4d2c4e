#pragma once
#include <QString>

// Roman numeral of n; empty for 0 and below.
QString IntToRoman(int n);
