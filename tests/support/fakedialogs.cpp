/*
 * Each call appends its request to its list, then answers from the front of its queue. An empty
 * queue answers No or an empty string, and messages need no answer.
 */
#include "fakedialogs.h"

void FakeDialogs::message(const QString &title, const QString &text, Icon icon)
{
    // Appended before onMessage runs, so the hook finds the message already last in messages.
    messages.append({title, text, icon, QString()});
    if (onMessage) {
        onMessage(messages.last());
    }
}

void FakeDialogs::messageWithDetails(const QString &title, const QString &text,
                                     const QString &details)
{
    messages.append({title, text, Icon::None, details});
    if (onMessage) {
        onMessage(messages.last());
    }
}

bool FakeDialogs::question(const QString &title, const QString &text)
{
    questions.append({title, text, Icon::None, QString()});
    return !questionAnswers.isEmpty() && questionAnswers.dequeue();
}

QString FakeDialogs::input(const QString &title, const QString &prompt,
                           const QString &defaultAnswer)
{
    inputs.append({title, prompt, defaultAnswer});
    return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

QString FakeDialogs::openFiles(const OpenFileRequest &request)
{
    openFileRequests.append(request);
    // The answer is called only after the request is recorded, and it may throw instead of
    // returning.
    return openFileAnswers.isEmpty() ? QString() : openFileAnswers.dequeue()();
}

QString FakeDialogs::chooseFolder(const QString &title, const QString &startFolder)
{
    folderRequests.append({title, startFolder});
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}
