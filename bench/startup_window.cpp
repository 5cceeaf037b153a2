// A start-up baseline for bench_startup: a plain Qt window of Quorvel's size, linking Qt
// Widgets alone.
//   startup_window bare    the empty window
//   startup_window faces   the same window with Japanese text in the two faces the design
//                          names (their stand-ins here), the floor any such window pays

#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    TFirstPaint firstPaint;
    application.installEventFilter(&firstPaint);
    QWidget window;
    window.resize(371, 425);
    window.move(192, 107);
    if (argc >= 2 && qstrcmp(argv[1], "faces") == 0) {
        auto *proportional = new QLabel(QStringLiteral("ＮＴＰから情報を取得しました。"), &window);
        QFont face(QStringLiteral("IPAPGothic"));
        face.setPixelSize(19);
        proportional->setFont(face);
        proportional->move(16, 16);
        auto *fixed = new QLabel(QStringLiteral("2026/12/13 12:00:00"), &window);
        QFont fixedFace(QStringLiteral("IPAGothic"));
        fixedFace.setPixelSize(16);
        fixedFace.setBold(true);
        fixed->setFont(fixedFace);
        fixed->move(16, 56);
    }
    window.show();
    return QApplication::exec();
}
