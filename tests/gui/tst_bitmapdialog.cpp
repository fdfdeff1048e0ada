// The dialog base: the texture repeated from the top-left corner, white text on the
// labels, check boxes and radio buttons (and their backgrounds left to the texture),
// the platform's colours on everything else, and layouts in dialog units that fit
// their captions. Also run with QT_SCALE_FACTOR=2.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "gui/GuiTestSupport.h"
#include "props/AddPropertyDlg.h"
#include "props/ParsePropertyDlg.h"
#include "widgets/BitmapDialog.h"

using namespace guitest;

namespace {

// Shows the widget first, since the test wants it laid out as a real window, then renders it into
// an image. The size is in device pixels: a 300x200 dialog gives 600x400 at a ratio of 2. RGB32
// has no alpha to compare, so pixels can be matched with ==. A window that is not exposed in time
// gives a null image.
QImage Grab(QWidget& w)
{
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return {};
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestBitmapDialog : public QObject {
    Q_OBJECT
    QTemporaryDir m_settings;

private slots:
    // Runs once, before the first test. The directory is a member so that it lasts as long as the
    // test object and is removed with it.
    void initTestCase() { IsolateSettings(m_settings); }

    void textureIsDarkBlueAndTiles()
    {
        const QImage texture = CBitmapDialog::BackgroundPicture().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(texture.size(), QSize(128, 128));
        // Dark blue: blue leads, and all of it is dark enough for white text.
        qint64 r = 0, g = 0, b = 0;
        // qGray weighs the channels 11:16:5 out of 32, so even pure blue (0,0,255) counts as 39.
        // The limit of 90 therefore mostly bounds red and green.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const QRgb p = texture.pixel(x, y);
                r += qRed(p), g += qGreen(p), b += qBlue(p);
                QVERIFY2(qGray(p) < 90, qPrintable(QString("(%1,%2) too light").arg(x).arg(y)));
            }
        // The sums run over the same 16384 pixels, so comparing them compares the average
        // channels.
        QVERIFY(b > 2 * g && g > r);
        // No seam: the steps across the tile's edges are no larger than inside it.
        auto step = [&texture](int x0, int y0, int x1, int y1) {
            // The distance is the sum of the three channel differences: (10,20,60) to (12,19,66)
            // is 2 + 1 + 6 = 9.
            const QRgb a = texture.pixel(x0, y0), c = texture.pixel(x1, y1);
            return std::abs(qRed(a) - qRed(c)) + std::abs(qGreen(a) - qGreen(c)) + std::abs(qBlue(a) - qBlue(c));
        };
        int inside = 0, across = 0;
        // Column 127 meets column 0 when the tile is repeated, and row 127 meets row 0. The steps
        // between 63 and 64 in the middle of the tile serve as the measure of its ordinary grain.
        for (int i = 0; i < 128; ++i) {
            inside = std::max({inside, step(63, i, 64, i), step(i, 63, i, 64)});
            across = std::max({across, step(127, i, 0, i), step(i, 127, i, 0)});
        }
        // The slack of 6 is for the three channels together: with 20 inside, 26 across still
        // passes and 27 fails.
        QVERIFY2(across <= inside + 6, qPrintable(QString("across %1, inside %2").arg(across).arg(inside)));
    }

    void backgroundRepeatsFromTheTopLeft()
    {
        CBitmapDialog dlg;
        // Larger than one tile both ways and no multiple of it: 300 is two tiles and 44 pixels,
        // 200 is one tile and 72. Repeats and cut-off tiles are both covered.
        dlg.setFixedSize(300, 200);
        const QImage shot = Grab(dlg);
        const QImage texture = CBitmapDialog::BackgroundPicture().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = dlg.devicePixelRatioF();
        if (ratio == 1.0) {
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    QVERIFY2(shot.pixel(x, y) == texture.pixel(x % 128, y % 128),
                             qPrintable(QString("(%1,%2)").arg(x).arg(y)));
        } else {
            // Scaled: the picture still repeats every 128 pixels of the dialog, unstretched.
            const int period = qRound(128 * ratio);
            // At a ratio of 2 the period is 256 and the picture 600 wide. Without a width above
            // the period the loop below would compare nothing.
            QVERIFY(shot.width() > period);
            for (int y = 0; y < shot.height(); y += 7)
                for (int x = 0; x + period < shot.width(); x += 5)
                    QCOMPARE(shot.pixel(x, y), shot.pixel(x + period, y));
        }
    }

    void whiteTextOnTheTransparentControls()
    {
        CBitmapDialog dlg;
        dlg.setFixedSize(360, 240);
        auto* label = new QLabel(QStringLiteral("Name:"), &dlg);
        label->setGeometry(10, 10, 80, 20);
        auto* check = new QCheckBox(QStringLiteral("&Match case"), &dlg);
        check->setGeometry(10, 40, 140, 20);
        auto* radio = new QRadioButton(QStringLiteral("&Up"), &dlg);
        radio->setGeometry(10, 70, 80, 20);
        auto* edit = new QLineEdit(&dlg);
        edit->setGeometry(10, 100, 120, 24);
        auto* button = new QPushButton(QStringLiteral("OK"), &dlg);
        button->setGeometry(10, 130, 80, 24);
        auto* group = new QGroupBox(QStringLiteral("Direction "), &dlg);
        group->setGeometry(160, 10, 180, 120);
        auto* inGroup = new QRadioButton(QStringLiteral("&Down"), group); // a grandchild
        inGroup->setGeometry(10, 30, 100, 20);
        const QImage shot = Grab(dlg);
        const qreal ratio = dlg.devicePixelRatioF();

        // The list type is spelled out because the pointers have different classes. Active and
        // inactive colours are separate palette groups, and the text has to stay white when the
        // window is not the active one.
        for (QWidget* w : std::initializer_list<QWidget*>{label, check, radio, inGroup}) {
            QCOMPARE(w->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::white));
            QCOMPARE(w->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(Qt::white));
            // With autoFillBackground set, Qt would fill the control's rectangle before it paints
            // and hide the texture.
            QVERIFY(!w->autoFillBackground());
        }
        // Everything else keeps the platform's colours.
        for (QWidget* w : std::initializer_list<QWidget*>{edit, button, group})
            QCOMPARE(w->palette().color(QPalette::WindowText), QApplication::palette(w).color(QPalette::WindowText));
        QCOMPARE(edit->palette().color(QPalette::Base), QApplication::palette(edit).color(QPalette::Base));

        // The label's pixels: white strokes, and the texture where there is no text.
        const QImage texture = CBitmapDialog::BackgroundPicture().toImage().convertToFormat(QImage::Format_RGB32);
        int white = 0, bare = 0, total = 0;
        // The label is a direct child, so its geometry is in the dialog's coordinates. The picture
        // counts device pixels: at a ratio of 2, (10,10) 80x20 becomes (20,20) 160x40.
        const QRect area(label->geometry().topLeft() * ratio, label->geometry().size() * ratio);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = shot.pixel(x, y);
                ++total;
                white += qGray(p) > 200;
                // Exact matching works only unscaled. Otherwise a pixel counts as bare when it is
                // below 90, the texture's own limit; the half-tones at the edges of the strokes
                // then count neither as white nor as bare.
                bare += ratio == 1.0 ? p == texture.pixel(x % 128, y % 128) : qGray(p) < 90;
            }
        QVERIFY2(white > 10, qPrintable(QString::number(white)));
        QVERIFY2(bare > total / 2, qPrintable(QString("%1 of %2").arg(bare).arg(total)));
    }

    void dialogsFitTheirLayout_data()
    {
        // The first column picks the dialog class, the second is its expected size in dialog
        // units, which does not depend on the font.
        QTest::addColumn<QString>("which");
        QTest::addColumn<QSize>("units");
        QTest::newRow("Add Property") << "add" << QSize(186, 95);
        QTest::newRow("Parse property string") << "parse" << QSize(241, 122);
    }
    void dialogsFitTheirLayout()
    {
        QFETCH(QString, which);
        QFETCH(QSize, units);
        std::unique_ptr<CBitmapDialog> dlg;
        if (which == "add")
            dlg = std::make_unique<CAddPropertyDlg>();
        else
            dlg = std::make_unique<CParsePropertyDlg>();
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        // The expected size goes through the dialog's own conversion, so the test holds for
        // whatever font the platform supplies.
        QCOMPARE(dlg->size(), dlg->DialogUnitsToPixels(0, 0, units.width(), units.height()).size());
        // Direct children only: their geometry can be compared with the dialog's rect(), and inner
        // parts of compound widgets, such as a text edit's viewport, stay out of the counts below.
        const QList<QWidget*> controls = dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QVERIFY(controls.size() >= 3);
        // Captions are read through the "text" property because the loop sees plain widgets. The &
        // is dropped before measuring since it marks the shortcut and is not drawn: "&Name" is
        // measured as "Name".
        for (const QWidget* c : controls) {
            QVERIFY2(dlg->rect().contains(c->geometry()), qPrintable(c->metaObject()->className()));
            // No caption cut short, whatever the font.
            if (qobject_cast<const QLabel*>(c) || qobject_cast<const QPushButton*>(c))
                QVERIFY2(c->width() >= c->fontMetrics().horizontalAdvance(c->property("text").toString().remove('&')),
                         qPrintable(c->property("text").toString()));
        }
        // Labels end before the fields they name begin.
        for (const QLabel* l : dlg->findChildren<QLabel*>())
            if (l->buddy() && l->buddy()->y() < l->geometry().bottom() && l->buddy()->geometry().bottom() > l->y())
                QVERIFY(l->geometry().right() < l->buddy()->x());
        // Every button and field can be reached with Tab; the default button answers Enter.
        int reachable = 0;
        // TabFocus is one bit of the policy. StrongFocus and WheelFocus contain it, NoFocus and
        // ClickFocus do not, so a plain label adds 0.
        for (const QWidget* c : controls)
            reachable += bool(c->focusPolicy() & Qt::TabFocus);
        QCOMPARE(reachable, which == "add" ? 4 : 2);
        int defaults = 0;
        for (const QPushButton* b : dlg->findChildren<QPushButton*>())
            defaults += b->isDefault();
        QCOMPARE(defaults, 1);
    }
};

QTEST_MAIN(TestBitmapDialog)
#include "tst_bitmapdialog.moc"
