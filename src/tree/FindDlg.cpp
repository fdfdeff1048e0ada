/*
 * Keeps the search options twice, in plain members and in the controls, and UpdateData copies one
 * set over the other. The constructor builds the controls and fills them from the members; Find
 * reads them back before it emits findRequested, so a handler sees current members. Neither button
 * goes through the base class: Find leaves the dialog open, and Close hides it and emits closed.
 */
#include "tree/FindDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "model/StringTable.h"
#include "qt/QtString.h"

CFindDlg::CFindDlg(QWidget* parent) : CBitmapDialog(parent)
{
    setModal(false);
    setWindowTitle(ToQString(str::kCaptionFind));

    auto* findLabel = new QLabel(ToQString(str::kFindString), this);
    m_pFind = new QLineEdit(this);
    findLabel->setBuddy(m_pFind);

    auto* direction = new QGroupBox(ToQString(str::kFindDirection), this);
    m_pUp = new QRadioButton(ToQString(str::kFindUp), direction);
    m_pDown = new QRadioButton(ToQString(str::kFindDown), direction);
    auto* group = new QButtonGroup(this);
    group->addButton(m_pUp, 0);
    group->addButton(m_pDown, 1);
    auto* directionLayout = new QVBoxLayout(direction);
    directionLayout->addWidget(m_pUp);
    directionLayout->addWidget(m_pDown);

    auto* where = new QGroupBox(ToQString(str::kFindSearchWhere), this);
    m_pItemNames = new QCheckBox(ToQString(str::kFindItemNames), where);
    m_pItemValues = new QCheckBox(ToQString(str::kFindItemValues), where);
    m_pProperties = new QCheckBox(ToQString(str::kFindProperties), where);
    auto* whereLayout = new QVBoxLayout(where);
    whereLayout->addWidget(m_pItemNames);
    whereLayout->addWidget(m_pItemValues);
    whereLayout->addWidget(m_pProperties);

    m_pMatchCase = new QCheckBox(ToQString(str::kFindMatchCase), this);
    m_pWholeWords = new QCheckBox(ToQString(str::kFindWholeWords), this);

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* find = buttons->addButton(ToQString(str::kFindButton), QDialogButtonBox::AcceptRole);
    buttons->addButton(ToQString(str::kButtonClose), QDialogButtonBox::RejectRole);
    find->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFindDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFindDlg::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_pFind, 0, 1, 1, 2);
    grid->addWidget(buttons, 0, 3, 3, 1, Qt::AlignTop);
    grid->addWidget(where, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    grid->addWidget(m_pMatchCase, 2, 0, 1, 3);
    grid->addWidget(m_pWholeWords, 3, 0, 1, 3);
    // Must come last: UpdateData writes through the control pointers that are set above.
    UpdateData(false);
}

// A member changed from outside shows only after a call with false, and typed input reaches the
// members only after one with true. All seven values are copied at once, so the wrong argument
// overwrites the newer side.
void CFindDlg::UpdateData(bool fromControls)
{
    if (fromControls) {
        // With neither button checked, as after construction with the default -1, this gives -1
        // again; code that reads the direction has three cases to handle.
        m_nDirection = m_pUp->isChecked() ? 0 : m_pDown->isChecked() ? 1 : -1;
        m_strFind = ToStdString(m_pFind->text());
        m_bMatchCase = m_pMatchCase->isChecked();
        m_bItemNames = m_pItemNames->isChecked();
        m_bProperties = m_pProperties->isChecked();
        m_bItemValues = m_pItemValues->isChecked();
        m_bWholeWords = m_pWholeWords->isChecked();
        return;
    }
    m_pUp->setChecked(m_nDirection == 0);
    m_pDown->setChecked(m_nDirection == 1);
    m_pFind->setText(ToQString(m_strFind));
    m_pMatchCase->setChecked(m_bMatchCase);
    m_pItemNames->setChecked(m_bItemNames);
    m_pProperties->setChecked(m_bProperties);
    m_pItemValues->setChecked(m_bItemValues);
    m_pWholeWords->setChecked(m_bWholeWords);
}

void CFindDlg::accept()
{
    UpdateData(true);
    emit findRequested(); // the dialog stays open: the next press finds the next hit
}

// Options changed since the last Find stay in the hidden controls but do not reach the members, as
// nothing is read here.
void CFindDlg::reject()
{
    hide();
    emit closed();
}
