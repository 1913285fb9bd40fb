#pragma once

#include <QList>
#include <QPair>
#include <QSharedDataPointer>
#include <QString>
#include <QVariant>

class QDomElement;
class QXmlStreamWriter;
class JxDataFormPrivate;
class JxDataFormFieldPrivate;
class JxDataFormMediaPrivate;

// A "jabber:x:data" form, with the media element of its fields. Value types with shared
// data: copies share until one of them changes.
class JxDataForm {
public:
    enum Type : int { None = 0, Form, Submit, Cancel, Result };

    class Media {
    public:
        Media();
        Media(const Media &other);
        ~Media();
        Media &operator=(const Media &other);

        int height() const;
        void setHeight(int height);
        int width() const;
        void setWidth(int width);
        // (MIME type, URI) pairs.
        QList<QPair<QString, QString>> uris() const;
        void setUris(const QList<QPair<QString, QString>> &uris);
        // Null without any URI, whatever its size.
        bool isNull() const;

    private:
        QSharedDataPointer<JxDataFormMediaPrivate> d;
    };

    class Field {
    public:
        enum Type : int {
            BooleanField = 0,
            FixedField,
            HiddenField,
            JidMultiField,
            JidSingleField,
            ListMultiField,
            ListSingleField,
            TextMultiField,
            TextPrivateField,
            TextSingleField
        };

        Field(Field::Type type = TextSingleField);
        Field(const Field &other);
        ~Field();
        Field &operator=(const Field &other);

        QString description() const;
        void setDescription(const QString &description);
        QString key() const;
        void setKey(const QString &key);
        QString label() const;
        void setLabel(const QString &label);
        Media media() const;
        void setMedia(const Media &media);
        // (label, value) pairs; used by the two list types only.
        QList<QPair<QString, QString>> options() const;
        void setOptions(const QList<QPair<QString, QString>> &options);
        bool isRequired() const;
        void setRequired(bool required);
        Field::Type type() const;
        void setType(Field::Type type);
        // A bool for boolean fields, a string list for the multi-value types, else a string.
        QVariant value() const;
        void setValue(const QVariant &value);

    private:
        QSharedDataPointer<JxDataFormFieldPrivate> d;
    };

    JxDataForm(JxDataForm::Type type = JxDataForm::None);
    JxDataForm(const JxDataForm &other);
    ~JxDataForm();
    JxDataForm &operator=(const JxDataForm &other);

    bool isNull() const;
    JxDataForm::Type type() const;
    void setType(JxDataForm::Type type);
    QString title() const;
    void setTitle(const QString &title);
    QString instructions() const;
    void setInstructions(const QString &instructions);
    QList<Field> fields() const;
    QList<Field> &fields();
    void setFields(const QList<Field> &fields);

    // Reads a form element; an unknown form type leaves the form as it was.
    void parse(const QDomElement &element);
    // A null form writes nothing.
    void toXml(QXmlStreamWriter *writer) const;

private:
    QSharedDataPointer<JxDataFormPrivate> d;
};
