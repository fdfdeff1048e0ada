#include "widgets/BitmapDialog.h"

CBitmapDialog::CBitmapDialog(QWidget* parent)
    : QDialog(parent)
{
}
