/*
 * Installs a bundle of test doubles for the object's lifetime and puts the bundle that was current
 * back on destruction.
 */
#include "TestSeams.h"

TestSeams::TestSeams()
    : m_fileDialogs(std::make_shared<TestFileDialogs>()),
      m_messageBoxes(std::make_shared<TestMessageBoxes>()),
      m_clipboard(std::make_shared<TestClipboard>()),
      m_urlOpener(std::make_shared<TestUrlOpener>()),
      m_printService(std::make_shared<TestPrintService>()),
      m_seams(m_fileDialogs, m_messageBoxes, m_clipboard, m_urlOpener, m_printService),
      m_previous(Seams::current())
{
    // m_previous was read in the initializer list, before this replaces it.
    Seams::install(m_seams);
}

TestSeams::~TestSeams()
{
    Seams::install(m_previous);
}
