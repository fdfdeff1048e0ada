#pragma once
// The base of every dialog of the program: the background texture repeated in tiles
// from the top-left corner behind the controls, with white text on the labels, check
// boxes and radio buttons, which lie straight on the texture. Edit fields, push
// buttons and group boxes keep the platform's colours (a group box's title sits on a
// patch of the platform's window colour, so it stays readable). Derived dialogs place
// their controls in dialog units, so the layout follows the font and the screen's scale.

#include <QDialog>
#include <QPixmap>
#include <string_view>

class CBitmapDialog : public QDialog {
    Q_OBJECT
public:
    explicit CBitmapDialog(QWidget* parent = nullptr);

    // The texture behind every dialog (128 by 128 pixels); null when it cannot be loaded.
    static QPixmap BackgroundPicture();

    // Dialog units: a quarter of the dialog font's average character width across, an
    // eighth of its height down.
    QRect DialogUnitsToPixels(int x, int y, int cx, int cy) const;
    void PlaceControl(QWidget* control, int x, int y, int cx, int cy) const;
    // A fixed client size, in dialog units.
    void SetDialogSize(int cx, int cy);

    // Gives the labels, check boxes and radio buttons among the children white text on
    // no background. Run before every show, so controls added later are covered too.
    void ApplyTransparentText();

    // Refuses what was entered: shows the message (through the prompt), then gives the
    // keys back to the field to correct, its text selected. OK clicked with the mouse
    // holds the focus, and typing would go nowhere.
    void RefuseEntry(std::string_view message, QWidget* field);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPixmap m_bmpBack;
    QPixmap m_bmpBack2x; // the same drawn at twice the density, for a doubled screen
};
