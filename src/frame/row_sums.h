// The shifted average's running sum, a row at a time. Sums and quotients of
// single floats are correctly rounded however many lanes the compiler uses, so
// these plain loops give the same bits at every instruction-set level.
#pragma once

namespace hushlet {

// total += row
void addRow(float* total, const float* row, int width);
// quotient = (total + row) / count
void addRowAndDivide(const float* total, const float* row, int width, float count, float* quotient);

}  // namespace hushlet
