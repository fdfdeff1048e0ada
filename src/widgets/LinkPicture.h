#pragma once
// A picture that opens something when clicked: the hand cursor over it, a click that
// counts when the button is pressed and released over the picture, and Space or Enter
// while it has the focus, so that it also works from the keyboard.

#include <QPixmap>
#include <QString>
#include <QWidget>

class CLinkPicture : public QWidget {
    Q_OBJECT
public:
    explicit CLinkPicture(QWidget* parent = nullptr);

    // The picture (a resource path) at a logical size; the widget takes that size.
    void SetPicture(const QString& resource, QSize size);
    QSize sizeHint() const override { return m_size; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_strResource;
    QSize m_size;
    QPixmap m_picture; // drawn for the current screen density
    bool m_bPressed = false;
};
