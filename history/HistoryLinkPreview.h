#pragma once

// Who asks the application server for the link preview of a message's text. The painter of
// the bubble asks once per registered item (guarded by its parse-article state); the request
// itself belongs to the link-preview unit, which registers itself here at start. Without one
// registered nothing is asked.
//
// User-interface thread only.

class HistoryMessage;

class HistoryLinkPreview {
public:
    virtual ~HistoryLinkPreview();

    virtual void parseArticle(const HistoryMessage *item) = 0;
};

// The registered one, or null. Not owned; the setter returns the one it replaces.
HistoryLinkPreview *historyLinkPreview();
HistoryLinkPreview *setHistoryLinkPreview(HistoryLinkPreview *preview);
