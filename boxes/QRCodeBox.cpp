#include "boxes/QRCodeBox.h"

#include "core/types.h"
#include "lang/lang.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"

#include <QImage>
#include <QPainter>

#include <qrencode.h>

namespace {

constexpr int kMinimumVersion = 3;

} // namespace

struct QRCodeBox::CodeRecord {
    explicit CodeRecord(QRcode *code) : code(code) {}
    ~CodeRecord() { QRcode_free(code); }
    CodeRecord(const CodeRecord &) = delete;
    CodeRecord &operator=(const CodeRecord &) = delete;

    QRcode *code;
};

QRCodeBox::QRCodeBox(QWidget *parent, const QString &content, bool imageMode)
    : AbstractBox(st::boxWideWidth),
      _save(new BoxButton(this, lang(lng_msg_doc_save_as), st::defaultBoxButton)),
      _cancel(new BoxButton(this, lang(lng_cancel), st::defaultBoxButton)),
      _content(content),
      _imageMode(imageMode) {
    Q_UNUSED(parent);
    setCloseButtonShow(false);
    setBlueTitle(true);
    setMaxHeight(st::boxWideWidth + st::boxTitleHeight);
    connect(_save, &Button::clicked, this, &QRCodeBox::onSaveQRCode);
    connect(_cancel, &Button::clicked, this, &QRCodeBox::onCancle);
    // No picture to fade: the box is painted in full from its first frame.
    if (_imageMode) {
        _imageData = QByteArray::fromBase64(content.toLatin1());
        if (!_image.loadFromData(_imageData)) _image = QPixmap();
        placeButtons();
    } else {
        setString(content);
    }
}

QRCodeBox::~QRCodeBox() = default;

void QRCodeBox::setString(const QString &text) {
    _content = text;
    _code.reset();
    const QByteArray bytes = text.toUtf8();
    // Null when the text is too long for a code.
    if (QRcode *code =
            QRcode_encodeString(bytes.constData(), kMinimumVersion, QR_ECLEVEL_L, QR_MODE_8, 1))
        _code = std::make_unique<CodeRecord>(code);
    placeButtons();
    update();
}

int QRCodeBox::codeWidth() const { return _code ? _code->code->width : 0; }

bool QRCodeBox::dark(int row, int column) const {
    const int n = codeWidth();
    if (row < 0 || column < 0 || row >= n || column >= n) return false;
    return _code->code->data[row * n + column] & 1;
}

int QRCodeBox::codeMargin(int w) const {
    if (_imageMode) return kImageButtonMargin;
    const int n = qMax(codeWidth(), 1);
    return (w - n * (w / n)) / 2;
}

int QRCodeBox::paintCode(QPainter &p, int w, int h) const {
    Q_UNUSED(h);
    const int margin = codeMargin(w);
    if (_imageMode) {
        if (!_image.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(QRect(0, 0, w, w), _image);
        }
        return margin;
    }
    const int n = codeWidth();
    if (n <= 0) return margin;
    const int module = w / n;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (dark(i, j))
                p.fillRect(margin + j * module, margin + i * module, module, module, Qt::black);
        }
    }
    return margin;
}

void QRCodeBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    paintCode(p, width(), height());
}

void QRCodeBox::placeButtons() {
    const int margin = codeMargin(width());
    _cancel->moveToLeft(width() - margin - _cancel->width(), height() - margin - _cancel->height(),
                        width());
    _save->moveToLeft(_cancel->x() - st::boxButtonPadding.right() - _save->width(), _cancel->y(),
                      width());
}

void QRCodeBox::resizeEvent(QResizeEvent *e) {
    placeButtons();
    AbstractBox::resizeEvent(e);
}

void QRCodeBox::hideAll() {
    _save->hide();
    _cancel->hide();
    AbstractBox::hideAll();
}

void QRCodeBox::showAll() {
    _save->show();
    _cancel->show();
    AbstractBox::showAll();
}

void QRCodeBox::onCancle() { onClose(); }

void QRCodeBox::onSaveQRCode() {
    const QString proposed = QStringLiteral("qrcode_%1.png").arg(unixtime());
    QString path;
    if (!filedialogGetSaveFile(path, lang(lng_context_save_image),
                               QStringLiteral("Image Files (*.png *.jpg *.bmp)"), proposed) ||
        path.isEmpty())
        return;
    QImage drawn(kSavedSide, kSavedSide, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter p(&drawn);
        paintCode(p, kSavedSide, kSavedSide);
    }
    const QImage picture = drawn.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // On top: the code stays below for another try.
    if (!picture.save(path)) Ui::replaceLayer(new InformBox(lang(lng_qrcode_save_failed)));
}
