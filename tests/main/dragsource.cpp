// A second X client for the drop checks: a small window that starts a drag of one file's URL
// when pressed, so that a drop onto the chat list crosses two programs by the X drag-and-drop
// protocol.
//
//   main_dragsource <file> <x> <y> [<format>]
//
// With a format the drag also carries that MIME type (one byte of data), as a drag of
// messages out of a message list would.
//
// It reports on standard output, a line each: "geometry source x y w h", "ready", and when the
// drag ends "dragged <drop action>".

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

void report(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class Source : public QWidget {
public:
    Source(const QString &file, const QString &format) : _file(file), _format(format) {}

protected:
    void mousePressEvent(QMouseEvent *) override {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(_file)});
        if (!_format.isEmpty()) data->setData(_format, "1");
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        report(QStringLiteral("dragged %1").arg(int(action)));
    }

private:
    QString _file;
    QString _format;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    Source source(args.at(1), args.value(4));
    source.setWindowTitle(QStringLiteral("Drag source"));
    source.move(args.at(2).toInt(), args.at(3).toInt());
    source.resize(160, 100);
    source.show();
    QTimer::singleShot(300, &source, [&source] {
        const QPoint at = source.mapToGlobal(QPoint());
        report(QStringLiteral("geometry source %1 %2 %3 %4")
                   .arg(at.x())
                   .arg(at.y())
                   .arg(source.width())
                   .arg(source.height()));
        report(QStringLiteral("ready"));
    });
    return app.exec();
}
