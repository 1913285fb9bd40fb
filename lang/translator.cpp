#include "lang/translator.h"

#include "core/settings.h"
#include "lang/lang.h"

#include <cstring>

namespace {

bool same(const char *a, const char *b) { return a && std::strcmp(a, b) == 0; }

} // namespace

Translator::~Translator() = default;

QString Translator::translate(const char *context, const char *sourceText, const char *,
                              int) const {
    if (!sourceText) return QString();
    if (same(context, "QMenuBar")) {
        const QString appName = QStringLiteral("%1");
        if (same(sourceText, "Services")) return lang(lng_mac_menu_services);
        if (same(sourceText, "Hide %1")) return lng_mac_menu_hide_norvello(lt_norvello, appName);
        if (same(sourceText, "Hide Others")) return lang(lng_mac_menu_hide_others);
        if (same(sourceText, "Show All")) return lang(lng_mac_menu_show_all);
        if (same(sourceText, "Preferences...")) return lang(lng_mac_menu_preferences);
        if (same(sourceText, "Quit %1")) return lng_mac_menu_quit_norvello(lt_norvello, appName);
        if (same(sourceText, "About %1")) return lng_mac_menu_about_norvello(lt_norvello, appName);
        return QString();
    }
    if (same(context, "QWidgetTextControl") || same(context, "QLineEdit")) {
        const int32 platform = cPlatform();
        if (same(sourceText, "&Undo")) {
            return lang(platform == 0   ? lng_wnd_menu_undo
                        : platform == 1 ? lng_mac_menu_undo
                                        : lng_linux_menu_undo);
        }
        if (same(sourceText, "&Redo")) {
            return lang(platform == 0   ? lng_wnd_menu_redo
                        : platform == 1 ? lng_mac_menu_redo
                                        : lng_linux_menu_redo);
        }
        if (same(sourceText, "Cu&t")) return lang(lng_mac_menu_cut);
        if (same(sourceText, "&Copy")) return lang(lng_mac_menu_copy);
        if (same(sourceText, "&Paste")) return lang(lng_mac_menu_paste);
        if (same(sourceText, "Delete")) return lang(lng_mac_menu_delete);
        if (same(sourceText, "Select All")) return lang(lng_mac_menu_select_all);
        return QString();
    }
    if (same(context, "QUnicodeControlCharacterMenu") &&
        same(sourceText, "Insert Unicode control character")) {
        return lang(lng_menu_insert_unicode);
    }
    return QString();
}
