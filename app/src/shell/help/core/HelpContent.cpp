/*
 * Holds the help browser's built-in texts as data. Each topic maps to a sidebar title and symbol
 * name, a page heading and symbol, and a list of page elements. Small builders in the anonymous
 * namespace fill a HelpElement for each kind, and one function per topic lists that page's
 * elements in display order. The functions in HelpContent choose by topic with a switch, and
 * HelpView calls them to fill its sidebar and to build a page each time a topic is shown. Nothing
 * is cached, so every call builds a new list.
 */
#include "shell/help/core/HelpContent.h"

#include "shell/core/AppLinks.h"

using namespace Qt::StringLiterals;

namespace {

using Kind = HelpElement::Kind;

// An introduction carries text only, with number 0 and an empty title. HelpView shows it as a
// wrapping body label.
HelpElement intro(const QString &text)
{
    // The braced values follow HelpElement's member order: kind, number, title, text.
    return {Kind::Introduction, 0, QString(), text};
}

// The number is stored as given, not counted from the element's position, so each caller numbers
// its own steps. HelpStep paints it in the badge.
HelpElement step(int number, const QString &title, const QString &text)
{
    return {Kind::Step, number, title, text};
}

// Item cards use title and text with number 0, and HelpView turns each one into a HelpItem widget.
HelpElement item(const QString &title, const QString &text)
{
    return {Kind::Item, 0, title, text};
}

// A group heading has a title only, and its text stays empty. HelpView renders it as a bold
// subheadline.
HelpElement heading(const QString &title)
{
    return {Kind::GroupHeading, 0, title, QString()};
}

// The keys go in title and the action in text, which is the order ShortcutRow's constructor takes
// them (keys first).
HelpElement shortcut(const QString &keys, const QString &action)
{
    return {Kind::Shortcut, 0, keys, action};
}

// All fields are empty: the element only marks where HelpView draws a sunken horizontal line.
HelpElement divider()
{
    // Equality is defaulted over all four fields, so any two dividers compare equal.
    return {Kind::Divider, 0, QString(), QString()};
}

// The only page with numbered steps: an introduction, steps 1 to 5, then a closing item, seven
// elements in all.
QList<HelpElement> gettingStartedContent()
{
    // The introduction is joined at run time from the fixed sentence, whatever
    // AppLinks::companionHost() returns, and a full stop, so it cannot be a single literal.
    return {
        intro(u"Zarvella's Lyrantis uses AI to create original songs from your personal text message "
              "conversations, articles, and creative ideas. It is part of Zarvella's Studio, together "
              "with Zarvella's Pictavia, Zarvella's Harmadeck, and "_s
              + AppLinks::companionHost() + u"."_s),
        step(1, u"Grant Permissions"_s,
             u"The app needs access to your Messages database to read conversations. On Linux no "
             "separate permission is granted: make sure your user account can read the database "
             "file."_s),
        step(2, u"Choose an LLM Provider"_s,
             u"Go to Settings and select a language model provider. MLX Local runs on your computer "
             "with no API key. OpenRouter uses cloud models with an API key."_s),
        step(3, u"Ingest Messages"_s,
             u"In Settings > Data Pipeline, click 'Ingest Messages' to import and index your text "
             "conversations. This creates searchable conversation chunks."_s),
        step(4, u"Explore & Create"_s,
             u"Use the Explore tab to generate songs from your conversations, or Chat with Tevrin for "
             "an interactive songwriting session."_s),
        step(5, u"Manage Your Library"_s,
             u"All generated songs are saved to the Library. Edit lyrics, add tags, generate music "
             "theory, and export in multiple formats."_s),
        item(u"Support Development"_s,
             u"Zarvella's Lyrantis is free and open source. If you find it useful, consider supporting "
             "development via Buy Me a Coffee in the About section of Settings."_s),
    };
}

// An introduction followed by three items. The first item's text quotes sample requests in escaped
// double quotes.
QList<HelpElement> chatContent()
{
    return {
        intro(u"Tevrin is your AI songwriting collaborator — a creative partner who understands your "
              "conversations and helps craft lyrics."_s),
        item(u"How it works"_s,
             u"Describe the kind of song you want in natural language. Tevrin will explore your "
             "conversations, find relevant themes, and write original lyrics. You can iterate: "
             "\"make it more upbeat\", \"add a bridge\", \"try a different angle\""_s),
        item(u"Song generation"_s,
             u"When Tevrin writes a complete song, it's automatically saved to your Library. A song "
             "card appears below the chat showing the result."_s),
        item(u"Sessions"_s,
             u"Each conversation is a separate session. Create new ones for different creative "
             "directions. Previous sessions are preserved in the sidebar."_s),
    };
}

// Five items and no introduction, so the page's first card sits directly under its heading.
QList<HelpElement> exploreContent()
{
    return {
        item(u"Surprise Me"_s,
             u"The AI picks the most compelling moments from your conversations and writes a song "
             "about them. No input needed — just hit the button. You can also queue 5 surprises for "
             "batch generation."_s),
        item(u"Guided"_s,
             u"Provide a prompt, pick a person, set a time period, and choose genre/mood. The AI uses "
             "these as creative direction while drawing from your conversations."_s),
        item(u"Full Control"_s,
             u"Everything in Guided mode plus musical parameters: BPM range, musical key, and theme. "
             "For when you have a specific vision."_s),
        item(u"Content Sources"_s,
             u"Switch between Conversations (your text messages) and Articles (RSS feeds and URLs) as "
             "source material. Each produces different creative inspiration."_s),
        item(u"Auto-refine"_s,
             u"When enabled, the AI runs a second pass to polish the lyrics after initial generation. "
             "Takes longer but often produces better results."_s),
    };
}

// Five items. The strategies text sends readers to the graph-building step that the text-message
// and settings pages describe.
QList<HelpElement> queueContent()
{
    return {
        item(u"Batch generation"_s,
             u"Queue multiple songs with different strategies and generate them all in sequence. Great "
             "for exploring variety — queue 10 mixed songs and come back later."_s),
        item(u"Strategies"_s,
             u"Each strategy explores your data differently — by person, theme, emotion, time period, "
             "or article category. 'Random' picks a strategy at random. Strategies marked '(needs "
             "graph)' require running Analyze & Build Graph first."_s),
        item(u"Continuous mode"_s,
             u"When enabled, the queue never stops — it keeps generating songs with random strategies "
             "until you manually stop it. Set the delay between songs to control pacing."_s),
        item(u"Genre filter"_s,
             u"Filter the queue display by genre to focus on specific styles. This only affects the "
             "view, not what gets generated."_s),
        item(u"Completed songs"_s,
             u"Completed songs are automatically saved to the Library. Clear completed items from the "
             "queue list — the songs themselves are safe in the Library."_s),
    };
}

// Five items on browsing, creating and importing songs. The file types named here are displayed
// text only.
QList<HelpElement> libraryContent()
{
    return {
        item(u"Browse & search"_s,
             u"Search by title, lyrics, genre, mood, or tags. Filter by content type (all, "
             "conversations, articles). Toggle favorites-first sorting."_s),
        item(u"Manual creation"_s,
             u"Click the + button > New Song to write a song from scratch. Add title, lyrics (use "
             "[VERSE], [CHORUS], [BRIDGE] markers), genre, mood, BPM, key, and tags."_s),
        item(u"File import"_s,
             u"Import .txt files (parsed as lyrics with section markers) or .json files (full song "
             "data). Drag and drop files directly onto the Library view."_s),
        item(u"Audio import"_s,
             u"Import audio files (.mp3, .wav, .m4a) to create songs with audio analysis. The app "
             "detects BPM, key, chords, and energy curves from the audio."_s),
        item(u"Library import/export"_s,
             u"Export your entire library as JSON for backup, then import it back later or on another "
             "machine."_s),
    };
}

// Five items about article sources. The first item's category list appears again, with custom
// added, in the fourth.
QList<HelpElement> sourcesContent()
{
    return {
        item(u"RSS feeds"_s,
             u"Add RSS feed URLs to automatically fetch articles. Default feeds are provided across "
             "categories: tech, world, science, business, culture. Select feeds and click 'Add "
             "Selected'."_s),
        item(u"URL import"_s,
             u"Paste any web URL to import its content as an article. The app extracts the text and "
             "indexes it for songwriting."_s),
        item(u"Pasted text"_s,
             u"Click 'Paste Text' to add raw text directly as a source. Useful for poems, essays, or "
             "any text you want to write songs about."_s),
        item(u"Categories"_s,
             u"Organize sources by category (tech, world, science, business, culture, custom) for "
             "easier filtering in the Explore tab."_s),
        item(u"Refresh"_s,
             u"RSS feeds are fetched on demand. Click 'Refresh All' to fetch new articles from all "
             "active feeds. Disable a source to pause fetching without removing it."_s),
    };
}

// Four items covering conversation browsing, chunks and building the knowledge graph.
QList<HelpElement> textMessagesContent()
{
    return {
        item(u"Conversation browser"_s,
             u"Browse your imported text message conversations by contact. See conversation previews "
             "with dates, message counts, and participant info. Click 'Write About' to jump to "
             "Explore with that person pre-selected."_s),
        item(u"What are chunks?"_s,
             u"Conversations are split into 'chunks' — groups of related messages. Each chunk "
             "represents a conversation segment that the AI can draw inspiration from. More chunks = "
             "more material to work with."_s),
        item(u"Knowledge graph"_s,
             u"The graph extracts structured data from your conversations: People (who you talk to "
             "and their roles), Themes (recurring topics), and Emotions (feelings detected in "
             "conversations)."_s),
        item(u"Building the graph"_s,
             u"Run 'Analyze & Build Graph' in Settings after ingesting messages. The AI reads through "
             "your conversation chunks and identifies people, themes, and emotions. This enables "
             "graph-based songwriting strategies."_s),
    };
}

// Six items, more item cards than any other page builds.
QList<HelpElement> theoryContent()
{
    return {
        item(u"Generate Chords"_s,
             u"AI-generates a chord progression that fits the song's genre, mood, and lyrical "
             "content. Chords appear inline with each song section."_s),
        item(u"Generate Guitar Tabs"_s,
             u"Creates guitar tablature from the chord progression. Copy tabs to clipboard for use in "
             "other apps or for practice."_s),
        item(u"Generate Ecosystem Data"_s,
             u"Produces production metadata for the Rozididiz ecosystem: color palette, visualizer "
             "prompt, energy map, lighting cues, and DSP suggestions (reverb, compression, EQ, "
             "effects)."_s),
        item(u"Enrich All"_s,
             u"Runs chords + tabs + ecosystem generation in one step. Convenient for fully enriching a "
             "song after generation."_s),
        item(u"Post-Production Ecosystem"_s,
             u"Available for songs with audio files. Uses real audio analysis data (BPM, key, energy "
             "curve, spectral data) to generate more accurate ecosystem metadata than the "
             "pre-production version."_s),
        item(u"Export formats"_s,
             u"Export songs as MIDI (for DAWs), MusicXML (for notation apps like MuseScore/Finale), "
             "plain text, Markdown, JSON, or PDF."_s),
    };
}

// Four items on audio analysis and on the commands that reuse its results.
QList<HelpElement> audioContent()
{
    return {
        item(u"Analysis backends"_s,
             u"Three backends available: librosa (comprehensive analysis), essentia (music-specific "
             "features), and basic-pitch (chord detection). The app uses whichever backends are "
             "installed."_s),
        item(u"What gets detected"_s,
             u"BPM (tempo), musical key, duration, spectral centroid (brightness), energy curve "
             "(loudness over time), and chord progression. Results appear in the Audio Analysis "
             "section of the song view."_s),
        item(u"Re-analyze"_s,
             u"Use Theory > Re-Analyze Audio to re-run analysis on the linked audio file, useful after "
             "updating analysis backends."_s),
        item(u"Post-production ecosystem"_s,
             u"After audio analysis, use Theory > Post-Production Ecosystem to generate ecosystem data "
             "grounded in real audio measurements rather than AI estimation."_s),
    };
}

// An introduction and five items. The last item's title and the start of its text are both the
// companion host string.
QList<HelpElement> studioContent()
{
    // Read once and reused in three places, so the introduction, the last title and its text show
    // the same value within one call.
    const QString companion = AppLinks::companionHost();
    return {
        intro(u"Zarvella's Lyrantis is part of Zarvella's Studio, a suite of AI-powered creative "
              "tools: Zarvella's Lyrantis, Zarvella's Pictavia, Zarvella's Harmadeck, and "_s
              + companion + u"."_s),
        item(u"Send to Harmadeck"_s,
             u"Click 'Send to Studio' on any song to push it to Zarvella's Harmadeck for audio "
             "generation. Studio receives the lyrics, metadata, and music theory data to produce a "
             "full track."_s),
        item(u"Send to Pictavia"_s,
             u"Songs can also be sent to Zarvella's Pictavia for cover artwork. Pictavia uses the "
             "song's genre, mood, and title to generate album or track art via AI image "
             "generation."_s),
        item(u"File-based bridge"_s,
             u"The bridge writes song data as JSON to each app's library directory. No network "
             "required when all apps run on the same machine."_s),
        item(u"Ecosystem data"_s,
             u"When you generate ecosystem metadata (colors, DSP, lighting cues), that data travels "
             "with the song to Harmadeck and Pictavia — keeping visuals, audio, and production in "
             "sync."_s),
        item(companion,
             companion
                 + u" extends the suite with web-based sharing and collaboration. The apps use an open "
                   "API format, so compatible servers from other providers can be connected as "
                   "well."_s),
    };
}

// Five items. The temperature and token figures are part of the displayed text only and set
// nothing.
QList<HelpElement> settingsContent()
{
    return {
        item(u"LLM Providers"_s,
             u"MLX Local runs models on your own computer — fast, private, no API key. OpenRouter uses "
             "cloud models — requires an API key, pay-per-use. Ollama connects to a self-hosted "
             "instance. LM Studio is similar to Ollama. Custom lets you use any OpenAI-compatible "
             "endpoint."_s),
        item(u"Temperature"_s,
             u"Controls creativity: 0.1 = focused and predictable, 0.7 = balanced, 1.0+ = wild and "
             "experimental. Higher values produce more varied but less coherent output."_s),
        item(u"Max Tokens"_s,
             u"Output length limit. Typical songs need 2000-4000 tokens. Long or complex songs may "
             "need 4000-8000. Higher limits use more memory and cost more with cloud providers."_s),
        item(u"Custom Instructions"_s,
             u"Prepended to the lyrantis's system prompt. Use to steer style preferences, genre "
             "tendencies, lyrical tone, language, or any creative direction you want applied to all "
             "generations."_s),
        item(u"Data Pipeline"_s,
             u"'Ingest Messages' imports and indexes your iMessage conversations. 'Analyze & Build "
             "Graph' extracts people, themes, and emotions into the knowledge graph. Run Ingest "
             "first, then Analyze."_s),
    };
}

// The only page that uses headings, shortcut rows and a divider: a heading, six shortcuts, a
// divider, a second heading and one shortcut, ten elements in all.
QList<HelpElement> shortcutsContent()
{
    // Each shortcut gives the keys first and the action second, and ShortcutRow shows them in that
    // order.
    return {
        heading(u"Songwriting"_s),
        shortcut(u"Ctrl+Return"_s, u"Send chat message / Generate song"_s),
        shortcut(u"Ctrl+N"_s, u"New chat session"_s),
        shortcut(u"Ctrl+S"_s, u"Save settings / Save song edits"_s),
        shortcut(u"Ctrl+E"_s, u"Enter edit mode (Song view)"_s),
        shortcut(u"Ctrl+Shift+C"_s, u"Copy lyrics to clipboard"_s),
        shortcut(u"Esc"_s, u"Cancel editing / Close sheet"_s),
        divider(),
        heading(u"App"_s),
        shortcut(u"Ctrl+?"_s, u"Open Help"_s),
    };
}

} // namespace

namespace HelpContent {

// Sidebar order. It matches the enum's declaration order, so a topic's index here equals its
// enumerator's integer value. setSelectedTopic turns a topic into a row by calling indexOf on this
// list.
QList<HelpTopic> allTopics()
{
    // Twelve entries, one for each enumerator. A topic appears in the sidebar only if it is listed
    // here, whatever the switches below return for it.
    return {HelpTopic::gettingStarted, HelpTopic::chat,    HelpTopic::explore,      HelpTopic::queue,
            HelpTopic::library,        HelpTopic::sources, HelpTopic::textMessages, HelpTopic::theory,
            HelpTopic::audio,          HelpTopic::studio,  HelpTopic::settings,     HelpTopic::shortcuts};
}

// The sidebar label for each topic. pageTitle falls back to it for most pages.
QString title(HelpTopic topic)
{
    // Each of the twelve enumerators has a case that returns, so the code after the switch runs
    // only for an integer cast to HelpTopic that names no enumerator.
    switch (topic) {
    case HelpTopic::gettingStarted:
        return u"Getting Started"_s;
    case HelpTopic::chat:
        return u"Tevrin Chat"_s;
    case HelpTopic::explore:
        return u"Explore & Generate"_s;
    case HelpTopic::queue:
        return u"Song Queue"_s;
    case HelpTopic::library:
        return u"Library & Import"_s;
    case HelpTopic::sources:
        return u"Sources & Articles"_s;
    case HelpTopic::textMessages:
        return u"Text Messages & Graph"_s;
    case HelpTopic::theory:
        return u"Music Theory & Ecosystem"_s;
    case HelpTopic::audio:
        return u"Audio Analysis"_s;
    case HelpTopic::studio:
        return u"Studio Bridge"_s;
    case HelpTopic::settings:
        return u"Settings"_s;
    case HelpTopic::shortcuts:
        return u"Keyboard Shortcuts"_s;
    }
    // For such an out-of-range value, the result is an empty string.
    return {};
}

// Symbol names for the sidebar rows, which HelpView passes to Icons::icon. pageIcon reuses them
// for every page except the first.
QString topicIcon(HelpTopic topic)
{
    switch (topic) {
    case HelpTopic::gettingStarted:
        return u"star"_s;
    case HelpTopic::chat:
        return u"bubble.left.and.text.bubble.right"_s;
    case HelpTopic::explore:
        return u"wand.and.stars"_s;
    case HelpTopic::queue:
        return u"list.number"_s;
    case HelpTopic::library:
        return u"music.note.list"_s;
    case HelpTopic::sources:
        return u"newspaper"_s;
    case HelpTopic::textMessages:
        return u"message"_s;
    case HelpTopic::theory:
        return u"music.note.tv"_s;
    case HelpTopic::audio:
        return u"waveform"_s;
    case HelpTopic::studio:
        return u"link"_s;
    case HelpTopic::settings:
        return u"gearshape"_s;
    case HelpTopic::shortcuts:
        return u"keyboard"_s;
    }
    // The same out-of-range fallback as in title: an empty symbol name.
    return {};
}

// Only two topics get a page heading that differs from their sidebar title. For instance, the
// settings topic shows "Settings" in both places.
QString pageTitle(HelpTopic topic)
{
    switch (topic) {
    case HelpTopic::gettingStarted:
        return u"Welcome to Zarvella's Lyrantis"_s;
    case HelpTopic::studio:
        return u"Studio Bridge & Ecosystem"_s;
    // Every other topic, e.g. audio, reuses title(), so renaming a sidebar entry also renames its
    // page heading.
    default:
        return title(topic);
    }
}

// The first topic's page shows the filled symbol "star.fill", while its sidebar row shows "star".
// Every other topic uses the same symbol in both places.
QString pageIcon(HelpTopic topic)
{
    if (topic == HelpTopic::gettingStarted)
        return u"star.fill"_s;
    return topicIcon(topic);
}

// Builds a new list on every call. HelpView calls this for each page it shows, so switching topics
// rebuilds the page's widgets from these lists.
QList<HelpElement> topicContent(HelpTopic topic)
{
    // Each case returns the matching builder's list. The builders live in the anonymous namespace
    // and can only be reached through here.
    switch (topic) {
    case HelpTopic::gettingStarted:
        return gettingStartedContent();
    case HelpTopic::chat:
        return chatContent();
    case HelpTopic::explore:
        return exploreContent();
    case HelpTopic::queue:
        return queueContent();
    case HelpTopic::library:
        return libraryContent();
    case HelpTopic::sources:
        return sourcesContent();
    case HelpTopic::textMessages:
        return textMessagesContent();
    case HelpTopic::theory:
        return theoryContent();
    case HelpTopic::audio:
        return audioContent();
    case HelpTopic::studio:
        return studioContent();
    case HelpTopic::settings:
        return settingsContent();
    case HelpTopic::shortcuts:
        return shortcutsContent();
    }
    // An out-of-range topic gets an empty list, so HelpView would build a page with only its
    // heading.
    return {};
}

} // namespace HelpContent
