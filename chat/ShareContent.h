#pragma once

// The share JSON: the content of a share message and of a share request from outside, an
// object of eight text members in this order: "ov_share_content_type", "ov_share_web_title",
// "ov_share_web_url", "ov_share_web_des", "ov_share_web_thumb", "ov_share_app_name",
// "ov_share_app_icon", "ov_share_app_id"; written compact, in that order. Every value is read
// as text and trimmed; a missing key or a value that is not text reads as empty, and text
// that is not a JSON object gives an object of empty values. Keys beyond the eight are
// dropped.

#include <QString>

class QJsonObject;

namespace Chat {

// The share JSON of a request or a share message's content.
QString shareContent(const QString &json);
// The share JSON completed by the application server's answer about the sharing application:
// its "small_icon_url" as the thumbnail, "app_name" and "icon_url" as the application's name
// and icon; the rest as in `json`.
QString completedShareContent(const QString &json, const QJsonObject &appInfo);
// The trimmed text of a key of the object; empty when missing or not text.
QString trimmedText(const QJsonObject &object, const char *key);

} // namespace Chat
