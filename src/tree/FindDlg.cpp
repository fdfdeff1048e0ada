#include "tree/FindDlg.h"

CFindDlg::CFindDlg(QWidget* parent) : QDialog(parent)
{
    setModal(false);
}
