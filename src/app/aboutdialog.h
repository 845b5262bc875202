#pragma once
// "О программе": the program's emblem and whom to call about it.
#include <QDialog>

class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget *parent = nullptr);
};
