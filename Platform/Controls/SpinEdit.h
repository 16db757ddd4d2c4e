#pragma once
// A spin edit for whole numbers: a typed value outside the range is accepted
// while typing and brought to the nearer bound when the edit is left.
#include <QSpinBox>

class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};
