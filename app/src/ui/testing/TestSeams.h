#pragma once

#include "TestClipboard.h"
#include "TestFileDialogs.h"
#include "TestMessageBoxes.h"
#include "TestPrintService.h"
#include "TestUrlOpener.h"
#include "ui/seams/Seams.h"

#include <memory>

// The test seams, installed as Seams::current() for the object's lifetime (the seams
// installed before come back on destruction). Preset answers and read what happened
// through the five members.
class TestSeams
{
public:
    TestSeams();
    ~TestSeams();
    TestSeams(const TestSeams &) = delete;
    TestSeams &operator=(const TestSeams &) = delete;

    // The seams to hand to a screen's constructor.
    Seams seams() const { return m_seams; }

    TestFileDialogs &fileDialogs() { return *m_fileDialogs; }
    TestMessageBoxes &messageBoxes() { return *m_messageBoxes; }
    TestClipboard &clipboard() { return *m_clipboard; }
    TestUrlOpener &urlOpener() { return *m_urlOpener; }
    TestPrintService &printService() { return *m_printService; }

private:
    std::shared_ptr<TestFileDialogs> m_fileDialogs;
    std::shared_ptr<TestMessageBoxes> m_messageBoxes;
    std::shared_ptr<TestClipboard> m_clipboard;
    std::shared_ptr<TestUrlOpener> m_urlOpener;
    std::shared_ptr<TestPrintService> m_printService;
    Seams m_seams;
    Seams m_previous;
};
