#pragma once
// The base of every dialog of the program: a tiled background texture behind
// the controls, with white text on the labels, check boxes and radio buttons.

#include <QDialog>

class CBitmapDialog : public QDialog {
    Q_OBJECT
public:
    explicit CBitmapDialog(QWidget* parent = nullptr);
};
