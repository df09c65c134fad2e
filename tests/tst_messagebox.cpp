// The start-up box that says an instance is already running.
#include <QtTest/QtTest>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "ZMVMessageBox.h"

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void alreadyRunningBox()
    {
        // Tiny letters: the texts alone would make a narrow box.
        QApplication::setFont(QFont(QStringLiteral("Arial"), 3));
        ZMVMessageBox box(ZMVMessageBox::AlreadyRunning);
        QCOMPARE(box.windowTitle(), QStringLiteral("PlayerMivo"));
        QCOMPARE(box.text(), QString::fromUtf8("<b>Une instance du PlayerMivo est d\xc3\xa9j\xc3\xa0 lanc\xc3\xa9" "e !</b>"));
        QCOMPARE(box.informativeText(),
                 QString::fromUtf8("Fermez l'instance et relancez cette application.\n"
                                   "Si le probl\xc3\xa8me persiste, veuillez prendre contact avec le support."));
        QVERIFY(!box.iconPixmap().isNull());
        QCOMPARE(box.iconPixmap().size() / box.iconPixmap().devicePixelRatio(), QSize(32, 32));

        // The seam: a test answers the modal box as soon as it is on screen.
        int widthShown = 0;
        connect(&box, &ZMVMessageBox::shown, &box, [&] {
            widthShown = box.width();
            QCOMPARE(box.buttons().size(), 1);
            box.button(QMessageBox::Ok) ? box.button(QMessageBox::Ok)->click() : box.done(0);
        }, Qt::QueuedConnection);
        box.exec();
        QVERIFY(!box.isVisible());
        QVERIFY2(widthShown >= 400, qPrintable(QString::number(widthShown)));
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
