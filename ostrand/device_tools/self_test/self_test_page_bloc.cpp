/*
 * Reads the self test report of the first printer in the batch and saves the text shown to a file.
 * add() starts one coroutine per event; the read sends reportCommand, decodes the reply with
 * reportText and hands the text to emitState, which stores it and signals listeners. The save
 * takes whatever text the state holds once a path has been chosen. Both handlers can outlive the
 * object, so they hold a QPointer and check it after waiting.
 */
#include "device_tools/self_test/self_test_page_bloc.h"

#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/files/file.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"

#include <QPointer>
#include <QSaveFile>

#include <stdexcept>

namespace {
QCoro::Task<void> discardResult(QCoro::Task<bool> task)
{
    co_await std::move(task);
}
} // namespace

SelfTestPageBloc::SelfTestPageBloc(QObject *parent) : QObject(parent) {}

void SelfTestPageBloc::add(SelfTestPageEvent event)
{
    switch (event) {
    case SelfTestPageEvent::readTestPageValue:
        spawn(_onReadTestPageValue());
        break;
    case SelfTestPageEvent::saveInformationToFile:
        spawn(discardResult(_onSaveInformationToFile()));
        break;
    }
}

void SelfTestPageBloc::emitState(SelfTestPageState state)
{
    if (state == _state)
        return;
    // Stored before the signal, so a slot that calls state() already sees the new text.
    _state = std::move(state);
    emit stateChanged(_state);
}

QString SelfTestPageBloc::reportText(const QString &data)
{
    QString text;
    // Skipping empty parts lets repeated or trailing blanks pass. "41 0d" gives "A" and a carriage
    // return; "100" parses as 256 and is rejected below.
    for (const QString &part : data.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint byte = part.toUInt(&ok, 16);
        if (!ok || byte > 0xff)
            throw std::invalid_argument("self test report: not a hexadecimal byte: " + part.toStdString());
        text.append(QChar(char16_t(byte)));
    }
    return text;
}

QCoro::Task<void> SelfTestPageBloc::_onReadTestPageValue()
{
    QPointer<SelfTestPageBloc> self(this);
    if (HttpApi::batchIdsList.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("ConnectPrint")));
        co_return;
    }
    const QString printerId = HttpApi::printerIdMap.value(HttpApi::batchIdsList.first());
    QString text;
    try {
        const promise::Reply reply =
            co_await promise::getResponseData(printerId, QString::fromLatin1(reportCommand), 1, 1);
        if (!reply)
            throw std::runtime_error("self test report: no reply from the print service");
        // A refusal is not a report: the text shown stays.
        if (const auto code = reply->find("code"); code != reply->end() && *code != 0)
            throw std::runtime_error("self test report: the printer answered code " + code->dump());
        const auto data = reply->find("data");
        if (data == reply->end() || !data->is_string())
            throw std::runtime_error("self test report: the reply has no data");
        text = reportText(QString::fromStdString(data->get<std::string>()));
    } catch (const std::exception &e) {
        // The operator is told; the text shown stays.
        LogUtils::d(QString::fromUtf8(e.what()));
        if (self)
            ToastService::showToast(translate(QStringLiteral("readFail")));
        co_return;
    }
    // An empty text is still a value to copyWith, so a report without bytes replaces the old text
    // with nothing.
    if (self)
        self->emitState(self->_state.copyWith(text));
}

QCoro::Task<bool> SelfTestPageBloc::_onSaveInformationToFile()
{
    QPointer<SelfTestPageBloc> self(this);
    const std::optional<QString> chosen = co_await file::pickSavePath(QStringLiteral("txt"));
    if (!chosen || !self)
        co_return false;
    const QString report = self->_state.readTestPageValue;
    QString path = *chosen;
    if (!path.endsWith(QLatin1String(".txt")))
        path += QStringLiteral(".txt");
    const QByteArray bytes = report.toUtf8();
    QSaveFile out(path);
    // QSaveFile writes to a temporary file that commit() moves into place, so a failed or short
    // write leaves an existing file at this path as it was. The size compared is that of the UTF-8
    // bytes: code e9 takes two of them.
    if (!(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())) {
        LogUtils::d(QStringLiteral("self test report not saved -> ") + path + QStringLiteral(" : ") + out.errorString());
        ToastService::showToast(translate(QStringLiteral("saveFileFail")));
        co_return false;
    }
    co_return true;
}
