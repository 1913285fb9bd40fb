#pragma once

// The box that finds the organisation's server before signing in: an IP address, a domain or
// an organisation ID (ASCII letters, digits and dots only) starts server discovery, and the
// server found shows as a row with its name and description, picked with Select. Anything
// else is refused before any traffic by the "Invalid IP/domain/ID" message box, which takes
// this box's place. A search first forgets the chosen server (record, discovery key, cached
// configuration), so after a failed search no server is chosen. While a search runs Select
// is hidden: the server it would report is no longer there.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"
#include "ui/text/text.h"

class BoxButton;
class InputField;

class EnterpriseBox : public AbstractBox {
    Q_OBJECT

public:
    EnterpriseBox();

    // Whether the trimmed identifier may be searched.
    static bool validIdentifier(const QString &identifier);

    InputField *field() const { return _field; }
    BoxButton *searchButton() const { return _search; }
    BoxButton *selectButton() const { return _select; }
    const QString &errorText() const { return _error; }
    bool found() const { return _found; }
    bool searching() const { return _searching; }

signals:
    void eServerSelected();
    void eServerSearching();

public slots:
    void onSearch();
    void onSelect();
    void onSubmit();
    void onEidChanged();
    void onSearchedSucceed();
    void onSearchedFailed();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    int descriptionWidth() const;
    void updateMaxHeight();

    int _textHeight = 0;
    QString _title;
    Text _about;
    Text _serverName;
    Text _serverDescription;
    bool _found = false;
    bool _searching = false;
    BoxButton *_search = nullptr;
    BoxButton *_select = nullptr;
    InputField *_field = nullptr;
    QString _error;
};
