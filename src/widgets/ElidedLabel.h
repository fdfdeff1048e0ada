#pragma once
// A one-line label for a text that may be far longer than the room it has (a path
// 100,000 steps deep): it shows the end of the text, "..." where the start is cut,
// and never asks its layout for the text's width. text() is the whole text (the
// tool tip shows its end too).

#include <QLabel>
#include <QString>

class CElidedLabel : public QLabel {
    Q_OBJECT
public:
    // Of a longer text only its last characters are kept for the tip.
    static constexpr int kMaxTipLength = 2000;

    explicit CElidedLabel(QWidget* parent = nullptr);
    void SetFullText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
