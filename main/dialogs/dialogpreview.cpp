#include "main/dialogs/dialogpreview.h"

namespace {
DialogPreview *gPreview = nullptr;
}

DialogPreview::~DialogPreview() = default;

DialogPreview *dialogPreview() { return gPreview; }

DialogPreview *setDialogPreview(DialogPreview *preview) {
    DialogPreview *before = gPreview;
    gPreview = preview;
    return before;
}
