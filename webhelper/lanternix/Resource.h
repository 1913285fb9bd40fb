#pragma once

// The browser helper's one store of images: the title-bar and window images, the empty
// download list picture, the row delete mark and one icon per file type in a normal and a
// gray form. Each is loaded once from the program's resources, adapted to the display and
// kept for the life of the process. Created once; used on the user-interface thread.

#include <QString>

class QPixmap;

class Resource {
public:
    static Resource *ShareInstance();
    // Tests build their own stores; the program uses ShareInstance().
    Resource() = default;
    ~Resource();
    Resource(const Resource &) = delete;
    Resource &operator=(const Resource &) = delete;

    void init();

    // Title-bar and window images: a 16×16 white image when none is set.
    QPixmap *channelLogo();
    QPixmap *miniIcon();
    QPixmap *maxIcon();
    QPixmap *restoreIcon();
    QPixmap *closeIcon();
    QPixmap *windowIcon();

    // Loaded on first use; a missing resource gives a null image.
    QPixmap *fileEmptyLog();
    QPixmap *pptIcon();
    QPixmap *docIcon();
    QPixmap *xlsIcon();
    QPixmap *pdfIcon();
    QPixmap *rarIcon();
    QPixmap *audioIcon();
    QPixmap *videoIcon();
    QPixmap *imgIcon();
    QPixmap *txtIcon();
    QPixmap *otherIcon();
    QPixmap *pptGrayIcon();
    QPixmap *docGrayIcon();
    QPixmap *xlsGrayIcon();
    QPixmap *pdfGrayIcon();
    QPixmap *rarGrayIcon();
    QPixmap *audioGrayIcon();
    QPixmap *videoGrayIcon();
    QPixmap *imgGrayIcon();
    QPixmap *txtGrayIcon();
    QPixmap *otherGrayIcon();
    QPixmap *fileHistoryDeleteIcon();

    // The store owns what it is given and drops the image it held.
    void setChannelLogo(QPixmap *image);
    void setMiniIcon(QPixmap *image);
    void setMaxIcon(QPixmap *image);
    void setRestoreIcon(QPixmap *image);
    void setCloseIcon(QPixmap *image);
    void setWindowIcon(QPixmap *image);
    void setFileEmptyLogo(QPixmap *image);

    // The icon of a file name by its ending (compared case-sensitively).
    QPixmap *fileIcon(const QString &fileName);
    QPixmap *fileGrayIcon(const QString &fileName);

    // The slot count; one per image.
    static constexpr int SlotCount = 28;

private:
    QPixmap *titleImage(int slot);
    QPixmap *loaded(int slot);
    void replace(int slot, QPixmap *image);

    QPixmap *_slots[SlotCount] = {};
};
