#include "boxes/RenameOrvoCloudCategoryBox.h"

#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "ui/inputs/inputfield.h"

RenameOrvoCloudCategoryBox::RenameOrvoCloudCategoryBox(const QString &oldName, quint64 categoryId,
                                                       NameCheck nameCheck, Done done)
    : CloudCategoryNameBox(lang(lng_overview_type_rename_category_title),
                           lang(lng_overview_type_rename_category_comfirm), std::move(nameCheck),
                           std::move(done), QString::number(categoryId)),
      _oldName(oldName) {
    init();
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::modifyOrvoCloudCategoryResult, this,
                &RenameOrvoCloudCategoryBox::onModifyCategory);
    }
    prepare();
}

void RenameOrvoCloudCategoryBox::onModifyCategory(bool ok, quint64 id, QString text) {
    takeResult(ok, id, text);
}

QString RenameOrvoCloudCategoryBox::sendRequest(const QString &name) {
    return Xmpp::manager()->modifyOrvoCloudCategoryName(_categoryId.toULongLong(), name);
}

void RenameOrvoCloudCategoryBox::showDone() {
    _field->setFocus();
    _field->setText(_oldName);
    if (!_oldName.isEmpty()) _field->selectAll();
}
