#pragma once
// The text forms of typed property values: integers in decimal, booleans "true"/"false", floats in the stream's
// default form, and points, sizes and colours as runs of integers separated by "; ".
#include <string>
#include <vector>

namespace oxlin::properties {

// C atoi: optional blanks and sign, the leading digits, 0 when there are none; out-of-range values are clamped.
int text_to_int(const std::string& text);
// C atof: 0 when nothing converts, and when what converts is no finite float (an infinity, not a number, or
// beyond a float's range): a document's value that would reach a conversion or a position undefined.
float text_to_float(const std::string& text);
// True only for exactly "true".
bool text_to_bool(const std::string& text);

// A run of numbers: blanks, an integer, then blanks and exactly one separator character (any non-blank one),
// repeated until an integer or a separator cannot be read. "3; 4", "3;4" and "3 ; 4" give 3 and 4; "10 20"
// loses the "2" to the separator and gives 10 and 0.
std::vector<int> read_number_run(const std::string& text);

std::string int_to_text(int value);
std::string bool_to_text(bool value);
// Six significant digits, as a default-formatted stream writes it.
std::string float_to_text(float value);
// "a; b"
std::string pair_to_text(int a, int b);

} // namespace oxlin::properties
