#pragma once

// Channels, bots and the workspace applications.

#include "protocol/ProtoBufIqNames.h"

namespace Xmpp {

class SearchChannelByKey : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit SearchChannelByKey(QString key);
    ~SearchChannelByKey() override;
    QString key() const { return m_key; }

private:
    QString m_key;
};

class SubscribeChannel : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit SubscribeChannel(QString channel);
    ~SubscribeChannel() override;
    QString channelName() const { return m_channel; }

private:
    QString m_channel;
};

class UnsubscribeChannel : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit UnsubscribeChannel(QString channel);
    ~UnsubscribeChannel() override;
    QString channelName() const { return m_channel; }

private:
    QString m_channel;
};

class ChannelHistoryQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit ChannelHistoryQuery(QString channel);
    ~ChannelHistoryQuery() override;
    QString channelName() const { return m_channel; }

private:
    QString m_channel;
};

class ChannelTopArticleQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    ChannelTopArticleQuery();
    ~ChannelTopArticleQuery() override;
};

class SearchBotByKey : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit SearchBotByKey(QString key);
    ~SearchBotByKey() override;
    QString key() const { return m_key; }

private:
    QString m_key;
};

class SubscribeBot : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit SubscribeBot(QString bot);
    ~SubscribeBot() override;
    QString botName() const { return m_bot; }

private:
    QString m_bot;
};

class UnsubscribeBot : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit UnsubscribeBot(QString bot);
    ~UnsubscribeBot() override;
    QString botName() const { return m_bot; }

private:
    QString m_bot;
};

class SyncAllBotsInfo : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    SyncAllBotsInfo();
    ~SyncAllBotsInfo() override;
};

class RequestWorkspaceIQ : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    RequestWorkspaceIQ();
    ~RequestWorkspaceIQ() override;
};

} // namespace Xmpp
