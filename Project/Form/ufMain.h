#pragma once
// The main window: the tree-table of work programmes and its commands.
#include "ufZvForm.h"

class TfMain : public TfZvForm {
    Q_OBJECT
public:
    explicit TfMain(QWidget *parent = nullptr);
};

extern TfMain *fMain;
