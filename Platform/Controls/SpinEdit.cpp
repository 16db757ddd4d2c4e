/*
 * Accepts any typed whole number while editing and, in fixup when the edit is left, clamps it into
 * the range.
 */
#include "Controls/SpinEdit.h"

#include <algorithm>

TSpinEdit::TSpinEdit(QWidget *parent) : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setAccelerated(true);
}

QValidator::State TSpinEdit::validate(QString &input, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    // Any whole number may be typed; fixup brings it into the range.
    bool ok = false;
    input.trimmed().toLongLong(&ok);
    return ok ? QValidator::Intermediate : QValidator::Invalid;
}

void TSpinEdit::fixup(QString &input) const
{
    bool ok = false;
    const qlonglong v = input.trimmed().toLongLong(&ok);
    // Example: range 0..99, input 250 gives 99 and -5 gives 0; text that is no number goes to the
    // base fixup.
    if (ok)
        input = QString::number(std::clamp<qlonglong>(v, minimum(), maximum()));
    else
        QSpinBox::fixup(input);
}
