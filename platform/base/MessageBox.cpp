/*
 * Raises message boxes and gets each answer from the innermost script if one is active, else from
 * the presenter, else from the default button encoded in the type bits. MessageBoxW copies the
 * shared pointers out under g_mutex and calls them only after releasing it, so a presenter or loop
 * may raise a box of its own. Answered boxes, and those a script refuses, go into a bounded
 * history that can be read back later.
 */
#include "platform/base/MessageBox.h"

#include "platform/base/Resources.h"
#include "platform/base/Text.h"

#include <atomic>
#include <cstdio>

namespace {

// Guards the script pointer, presenter, title and history. It is not recursive, so no callback may
// run while it is held; g_loop is atomic and needs no lock.
std::mutex g_mutex;
ScriptedMessageBoxes* g_script = nullptr;
MessageBoxPresenter g_presenter;
std::atomic<MessageBoxLoop> g_loop{nullptr};
std::wstring g_title = L"Pelagor";
std::deque<MessageBoxRecord> g_recent;
constexpr size_t kRecentBoxes = 100;

void Remember(const MessageBoxRecord& box)
{
    std::lock_guard lock(g_mutex);
    // Dropping the oldest first keeps the size at 100: the 101st box pushes out the first.
    if (g_recent.size() == kRecentBoxes)
        g_recent.pop_front();
    g_recent.push_back(box);
}

std::string Describe(const MessageBoxRecord& box)
{
    char type[16];
    std::snprintf(type, sizeof type, "0x%X", box.type);
    return "message box [" + WideToUtf8(box.caption) + "] \"" + WideToUtf8(box.text) + "\" (type " + type + ")";
}

} // namespace

int DefaultMessageBoxAnswer(UINT type)
{
    // Rows are indexed by button set, columns by default button. Sets with fewer than three
    // buttons repeat their first one in the unused columns.
    static constexpr int kButtons[][3] = {
        {IDOK, IDOK, IDOK},           // MB_OK
        {IDOK, IDCANCEL, IDOK},       // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE}, // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},      // MB_YESNOCANCEL
        {IDYES, IDNO, IDYES},         // MB_YESNO
        {IDRETRY, IDCANCEL, IDRETRY}, // MB_RETRYCANCEL
    };
    // MB_YESNOCANCEL | MB_DEFBUTTON2 is 0x103: kind 3, button 1, so the answer is IDNO.
    const UINT kind = type & MB_TYPEMASK;
    const UINT button = (type & MB_DEFMASK) >> 8;
    if (kind >= std::size(kButtons) || button > 2)
        return IDOK;
    return kButtons[kind][button];
}

int MessageBoxW(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)
{
    MessageBoxRecord box{owner, text, caption, type, 0};
    ScriptedMessageBoxes* script;
    MessageBoxPresenter presenter;
    {
        std::lock_guard lock(g_mutex);
        script = g_script;
        presenter = g_presenter;
    }
    // The loop also runs when both a script and a presenter are set, because the script wins and
    // no window appears.
    if (!presenter || script) {
        if (MessageBoxLoop loop = g_loop.load())
            loop();
    }
    if (script) {
        try {
            box.answer = script->Take(box);
        } catch (const UnexpectedMessageBox&) {
            // The refused box is remembered with answer 0 before the exception goes on.
            Remember(box);
            throw;
        }
    } else if (presenter) {
        box.answer = presenter(owner, text, caption, type);
    } else {
        box.answer = DefaultMessageBoxAnswer(type);
        std::fprintf(stderr, "%s -> %d\n", Describe(box).c_str(), box.answer);
    }
    Remember(box);
    return box.answer;
}

int AfxMessageBox(const std::wstring& text, UINT type)
{
    std::wstring title;
    {
        std::lock_guard lock(g_mutex);
        title = g_title;
    }
    return MessageBoxW(0, text, title, type);
}

int AfxMessageBox(UINT stringId, UINT type) { return AfxMessageBox(LoadStringW(stringId), type); }

std::vector<MessageBoxRecord> RecentMessageBoxes()
{
    std::lock_guard lock(g_mutex);
    return {g_recent.begin(), g_recent.end()};
}

void SetMessageBoxTitle(const std::wstring& title)
{
    std::lock_guard lock(g_mutex);
    g_title = title;
}

void SetMessageBoxLoop(MessageBoxLoop loop) { g_loop.store(loop); }

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    std::lock_guard lock(g_mutex);
    // The swap leaves the old presenter in the parameter, so the caller can restore it later.
    std::swap(g_presenter, presenter);
    return presenter;
}

ScriptedMessageBoxes::ScriptedMessageBoxes()
{
    std::lock_guard lock(g_mutex);
    previous_ = g_script;
    g_script = this;
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    std::lock_guard lock(g_mutex);
    // Scripts should end in reverse order of creation, since only the current one puts its
    // predecessor back.
    if (g_script == this)
        g_script = previous_;
}

ScriptedMessageBoxes& ScriptedMessageBoxes::Answer(int id)
{
    std::lock_guard lock(mutex_);
    answers_.push_back(id);
    return *this;
}

std::vector<MessageBoxRecord> ScriptedMessageBoxes::Boxes() const
{
    std::lock_guard lock(mutex_);
    return boxes_;
}

size_t ScriptedMessageBoxes::UnusedAnswers() const
{
    std::lock_guard lock(mutex_);
    return answers_.size();
}

int ScriptedMessageBoxes::Take(const MessageBoxRecord& box)
{
    std::lock_guard lock(mutex_);
    MessageBoxRecord record = box;
    if (answers_.empty()) {
        // Recorded before throwing, so Boxes() also shows the box that had no answer.
        boxes_.push_back(record);
        const std::string what = "unexpected " + Describe(box) + ": no scripted answer left";
        std::fprintf(stderr, "%s\n", what.c_str());
        throw UnexpectedMessageBox(what);
    }
    record.answer = answers_.front();
    answers_.pop_front();
    boxes_.push_back(record);
    return record.answer;
}
