#pragma once
// A file-dialog service for tests: answers the dialogs from queued answers (cancel when none is
// queued) and records what each dialog was asked to offer.
#include "engine/plugins/file_dialogs.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <optional>
#include <stdexcept>

namespace testsupport {

class FakeFileDialogs final : public engine::FileDialogs {
public:
    struct OpenCall {
        QStringList extensions;
        bool multiple = false;
    };

    // The next open dialog answers these paths (an empty list: cancelled).
    void answerOpen(QStringList paths) { _openAnswers.push_back(std::move(paths)); }
    // The next save dialog answers this path (no value: cancelled).
    void answerSave(std::optional<QString> path) { _saveAnswers.push_back(std::move(path)); }
    // The next dialog of either kind raises this text.
    void failNext(QString error) { _failure = std::move(error); }

    QList<OpenCall> openCalls;
    QStringList saveCalls; // the extension of each save dialog

    QCoro::Task<QStringList> pickFilePaths(QStringList extensions, bool multiple) override
    {
        openCalls.append({extensions, multiple});
        throwIfFailing();
        if (_openAnswers.empty())
            co_return QStringList();
        QStringList answer = _openAnswers.front();
        _openAnswers.pop_front();
        co_return answer;
    }

    QCoro::Task<std::optional<QString>> pickSavePath(QString extension) override
    {
        saveCalls.append(extension);
        throwIfFailing();
        if (_saveAnswers.empty())
            co_return std::nullopt;
        std::optional<QString> answer = _saveAnswers.front();
        _saveAnswers.pop_front();
        co_return answer;
    }

private:
    void throwIfFailing()
    {
        if (_failure) {
            const QString error = *_failure;
            _failure.reset();
            throw std::runtime_error(error.toStdString());
        }
    }

    std::deque<QStringList> _openAnswers;
    std::deque<std::optional<QString>> _saveAnswers;
    std::optional<QString> _failure;
};

} // namespace testsupport
