#pragma once

// The start page (stage 0 of the login container): the program's icon, its name, a slogan and
// a welcome text above either one start button (with a partner access token stored) or the
// login and sign-up buttons side by side, and, when fitting, a link that switches the
// interface language (which restarts the program).
//
// User-interface thread only.

#include "main/intro/introstage.h"

class FlatButton;
class FlatLabel;
class LinkButton;

class IntroSteps : public IntroStage {
public:
    explicit IntroSteps(IntroWidget *intro);

    // The language the link offers for the chosen language `chosen` (cLang()) and the
    // system's language index `systemId`: -1 for no offer, else the index to switch to, with
    // the link's text in `text`. For English chosen, the offer is the system language's own
    // text of the link, read from the built-in language file (none without that text).
    static int languageOffer(int chosen, int systemId, QString *text);

    void activate() override { show(); }
    void deactivate() override { hide(); }
    void onNext() override;
    void onBack() override {}

    FlatButton *startButton() const { return _start; }
    FlatButton *loginButton() const { return _login; }
    FlatButton *signupButton() const { return _signup; }
    LinkButton *languageLink() const { return _changeLang; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    FlatLabel *_slogan;
    FlatLabel *_intro;
    LinkButton *_changeLang;
    FlatButton *_start, *_login, *_signup;
    int _headerWidth = 0;
};
