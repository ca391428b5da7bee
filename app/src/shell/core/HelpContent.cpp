/*
 * Holds the text of every help page and the title and icon names of each topic, keyed by the
 * HelpTopic enum. Small factory helpers build each HelpElement kind, so the per-topic builders
 * read as plain lists. topicContent sends a topic to its builder and returns a freshly built list
 * on each call. allTopics fixes the topic order, and title, topicIcon and topicContent each switch
 * over the same twelve topics, so a new topic needs an entry in all four. The companion host named
 * in the text comes from AppLinks, not from typed text.
 */
#include "HelpContent.h"

#include "AppLinks.h"

namespace {

using Kind = HelpElement::Kind;

// Introductions have neither a number nor a title, so both are left at 0 and empty and only the
// text is filled.
HelpElement intro(const QString &text)
{
    // Every helper passes kind, number, title and text in this order, which must match the order
    // in which HelpElement takes its four values.
    return {Kind::Introduction, 0, QString(), text};
}

// The step number is used as given, not counted, and the getting-started list passes 1 to 5 by
// hand. Inserting a step therefore means renumbering the steps after it.
HelpElement step(int number, const QString &title, const QString &text)
{
    return {Kind::Step, number, title, text};
}

// An item is a titled card with no number, and most pages consist only of these.
HelpElement item(const QString &title, const QString &text)
{
    return {Kind::Item, 0, title, text};
}

// A group heading has a title and no text; the shortcuts page opens each group of shortcuts with
// one.
HelpElement heading(const QString &title)
{
    return {Kind::GroupHeading, 0, title, QString()};
}

// The title slot holds the key sequence and the text slot holds the action, so shortcut("Ctrl+N",
// "New chat session") becomes {Shortcut, 0, "Ctrl+N", "New chat session"}.
HelpElement shortcut(const QString &keys, const QString &action)
{
    return {Kind::Shortcut, 0, keys, action};
}

// A divider carries no text at all, only its kind; the shortcuts page places one between its two
// groups.
HelpElement divider()
{
    return {Kind::Divider, 0, QString(), QString()};
}

// Getting-started page: one introduction, five numbered steps, then a closing item outside the
// numbering.
QList<HelpElement> gettingStartedContent()
{
    // The introduction is built by concatenation, so the host name at its end always matches
    // AppLinks::companionHost() and never has to be edited in this sentence.
    return {
        intro(QStringLiteral("Zarvella's Lyrantis uses AI to create original songs from your personal text message "
                             "conversations, articles, and creative ideas. It is part of Zarvella's Studio, together "
                             "with Zarvella's Pictavia, Zarvella's Harmadeck, and ")
              + AppLinks::companionHost() + QStringLiteral(".")),
        step(1, QStringLiteral("Grant Permissions"),
             QStringLiteral("The app needs access to your Messages database to read conversations. On Linux no "
                            "separate permission is granted: make sure your user account can read the database "
                            "file.")),
        step(2, QStringLiteral("Choose an LLM Provider"),
             QStringLiteral("Go to Settings and select a language model provider. MLX Local runs on your computer "
                            "with no API key. OpenRouter uses cloud models with an API key.")),
        step(3, QStringLiteral("Ingest Messages"),
             QStringLiteral("In Settings > Data Pipeline, click 'Ingest Messages' to import and index your text "
                            "conversations. This creates searchable conversation chunks.")),
        step(4, QStringLiteral("Explore & Create"),
             QStringLiteral("Use the Explore tab to generate songs from your conversations, or Chat with Tevrin for "
                            "an interactive songwriting session.")),
        step(5, QStringLiteral("Manage Your Library"),
             QStringLiteral("All generated songs are saved to the Library. Edit lyrics, add tags, generate music "
                            "theory, and export in multiple formats.")),
        item(QStringLiteral("Support Development"),
             QStringLiteral("Zarvella's Lyrantis is free and open source. If you find it useful, consider supporting "
                            "development via Buy Me a Coffee in the About section of Settings.")),
    };
}

// Chat page: an introduction followed by three items.
QList<HelpElement> chatContent()
{
    // The item texts are plain user-facing prose; nothing in this file reads them back, so
    // changing the wording affects only what the page shows.
    return {
        intro(QStringLiteral("Tevrin is your AI songwriting collaborator — a creative partner who understands your "
                             "conversations and helps craft lyrics.")),
        item(QStringLiteral("How it works"),
             QStringLiteral("Describe the kind of song you want in natural language. Tevrin will explore your "
                            "conversations, find relevant themes, and write original lyrics. You can iterate: "
                            "\"make it more upbeat\", \"add a bridge\", \"try a different angle\"")),
        item(QStringLiteral("Song generation"),
             QStringLiteral("When Tevrin writes a complete song, it's automatically saved to your Library. A song "
                            "card appears below the chat showing the result.")),
        item(QStringLiteral("Sessions"),
             QStringLiteral("Each conversation is a separate session. Create new ones for different creative "
                            "directions. Previous sessions are preserved in the sidebar.")),
    };
}

// Explore page: five items and no introduction, so the page starts directly with its first card.
QList<HelpElement> exploreContent()
{
    return {
        item(QStringLiteral("Surprise Me"),
             QStringLiteral("The AI picks the most compelling moments from your conversations and writes a song "
                            "about them. No input needed — just hit the button. You can also queue 5 surprises for "
                            "batch generation.")),
        item(QStringLiteral("Guided"),
             QStringLiteral("Provide a prompt, pick a person, set a time period, and choose genre/mood. The AI uses "
                            "these as creative direction while drawing from your conversations.")),
        item(QStringLiteral("Full Control"),
             QStringLiteral("Everything in Guided mode plus musical parameters: BPM range, musical key, and theme. "
                            "For when you have a specific vision.")),
        item(QStringLiteral("Content Sources"),
             QStringLiteral("Switch between Conversations (your text messages) and Articles (RSS feeds and URLs) as "
                            "source material. Each produces different creative inspiration.")),
        item(QStringLiteral("Auto-refine"),
             QStringLiteral("When enabled, the AI runs a second pass to polish the lyrics after initial generation. "
                            "Takes longer but often produces better results.")),
    };
}

// Queue page: five items and no introduction.
QList<HelpElement> queueContent()
{
    return {
        item(QStringLiteral("Batch generation"),
             QStringLiteral("Queue multiple songs with different strategies and generate them all in sequence. Great "
                            "for exploring variety — queue 10 mixed songs and come back later.")),
        item(QStringLiteral("Strategies"),
             QStringLiteral("Each strategy explores your data differently — by person, theme, emotion, time period, "
                            "or article category. 'Random' picks a strategy at random. Strategies marked '(needs "
                            "graph)' require running Analyze & Build Graph first.")),
        item(QStringLiteral("Continuous mode"),
             QStringLiteral("When enabled, the queue never stops — it keeps generating songs with random strategies "
                            "until you manually stop it. Set the delay between songs to control pacing.")),
        item(QStringLiteral("Genre filter"),
             QStringLiteral("Filter the queue display by genre to focus on specific styles. This only affects the "
                            "view, not what gets generated.")),
        item(QStringLiteral("Completed songs"),
             QStringLiteral("Completed songs are automatically saved to the Library. Clear completed items from the "
                            "queue list — the songs themselves are safe in the Library.")),
    };
}

// Library page: five items and no introduction.
QList<HelpElement> libraryContent()
{
    return {
        item(QStringLiteral("Browse & search"),
             QStringLiteral("Search by title, lyrics, genre, mood, or tags. Filter by content type (all, "
                            "conversations, articles). Toggle favorites-first sorting.")),
        item(QStringLiteral("Manual creation"),
             QStringLiteral("Click the + button > New Song to write a song from scratch. Add title, lyrics (use "
                            "[VERSE], [CHORUS], [BRIDGE] markers), genre, mood, BPM, key, and tags.")),
        item(QStringLiteral("File import"),
             QStringLiteral("Import .txt files (parsed as lyrics with section markers) or .json files (full song "
                            "data). Drag and drop files directly onto the Library view.")),
        item(QStringLiteral("Audio import"),
             QStringLiteral("Import audio files (.mp3, .wav, .m4a) to create songs with audio analysis. The app "
                            "detects BPM, key, chords, and energy curves from the audio.")),
        item(QStringLiteral("Library import/export"),
             QStringLiteral("Export your entire library as JSON for backup, then import it back later or on another "
                            "machine.")),
    };
}

// Sources page: five items and no introduction.
QList<HelpElement> sourcesContent()
{
    return {
        item(QStringLiteral("RSS feeds"),
             QStringLiteral("Add RSS feed URLs to automatically fetch articles. Default feeds are provided across "
                            "categories: tech, world, science, business, culture. Select feeds and click 'Add "
                            "Selected'.")),
        item(QStringLiteral("URL import"),
             QStringLiteral("Paste any web URL to import its content as an article. The app extracts the text and "
                            "indexes it for songwriting.")),
        item(QStringLiteral("Pasted text"),
             QStringLiteral("Click 'Paste Text' to add raw text directly as a source. Useful for poems, essays, or "
                            "any text you want to write songs about.")),
        item(QStringLiteral("Categories"),
             QStringLiteral("Organize sources by category (tech, world, science, business, culture, custom) for "
                            "easier filtering in the Explore tab.")),
        item(QStringLiteral("Refresh"),
             QStringLiteral("RSS feeds are fetched on demand. Click 'Refresh All' to fetch new articles from all "
                            "active feeds. Disable a source to pause fetching without removing it.")),
    };
}

// Text-messages page: four items and no introduction.
QList<HelpElement> textMessagesContent()
{
    return {
        item(QStringLiteral("Conversation browser"),
             QStringLiteral("Browse your imported text message conversations by contact. See conversation previews "
                            "with dates, message counts, and participant info. Click 'Write About' to jump to "
                            "Explore with that person pre-selected.")),
        item(QStringLiteral("What are chunks?"),
             QStringLiteral("Conversations are split into 'chunks' — groups of related messages. Each chunk "
                            "represents a conversation segment that the AI can draw inspiration from. More chunks = "
                            "more material to work with.")),
        item(QStringLiteral("Knowledge graph"),
             QStringLiteral("The graph extracts structured data from your conversations: People (who you talk to "
                            "and their roles), Themes (recurring topics), and Emotions (feelings detected in "
                            "conversations).")),
        item(QStringLiteral("Building the graph"),
             QStringLiteral("Run 'Analyze & Build Graph' in Settings after ingesting messages. The AI reads through "
                            "your conversation chunks and identifies people, themes, and emotions. This enables "
                            "graph-based songwriting strategies.")),
    };
}

// Theory page: six items and no introduction, the longest list of items among the pages.
QList<HelpElement> theoryContent()
{
    return {
        item(QStringLiteral("Generate Chords"),
             QStringLiteral("AI-generates a chord progression that fits the song's genre, mood, and lyrical "
                            "content. Chords appear inline with each song section.")),
        item(QStringLiteral("Generate Guitar Tabs"),
             QStringLiteral("Creates guitar tablature from the chord progression. Copy tabs to clipboard for use in "
                            "other apps or for practice.")),
        item(QStringLiteral("Generate Ecosystem Data"),
             QStringLiteral("Produces production metadata for the Rozididiz ecosystem: color palette, visualizer "
                            "prompt, energy map, lighting cues, and DSP suggestions (reverb, compression, EQ, "
                            "effects).")),
        item(QStringLiteral("Enrich All"),
             QStringLiteral("Runs chords + tabs + ecosystem generation in one step. Convenient for fully enriching a "
                            "song after generation.")),
        item(QStringLiteral("Post-Production Ecosystem"),
             QStringLiteral("Available for songs with audio files. Uses real audio analysis data (BPM, key, energy "
                            "curve, spectral data) to generate more accurate ecosystem metadata than the "
                            "pre-production version.")),
        item(QStringLiteral("Export formats"),
             QStringLiteral("Export songs as MIDI (for DAWs), MusicXML (for notation apps like MuseScore/Finale), "
                            "plain text, Markdown, JSON, or PDF.")),
    };
}

// Audio page: four items and no introduction.
QList<HelpElement> audioContent()
{
    return {
        item(QStringLiteral("Analysis backends"),
             QStringLiteral("Three backends available: librosa (comprehensive analysis), essentia (music-specific "
                            "features), and basic-pitch (chord detection). The app uses whichever backends are "
                            "installed.")),
        item(QStringLiteral("What gets detected"),
             QStringLiteral("BPM (tempo), musical key, duration, spectral centroid (brightness), energy curve "
                            "(loudness over time), and chord progression. Results appear in the Audio Analysis "
                            "section of the song view.")),
        item(QStringLiteral("Re-analyze"),
             QStringLiteral("Use Theory > Re-Analyze Audio to re-run analysis on the linked audio file, useful after "
                            "updating analysis backends.")),
        item(QStringLiteral("Post-production ecosystem"),
             QStringLiteral("After audio analysis, use Theory > Post-Production Ecosystem to generate ecosystem data "
                            "grounded in real audio measurements rather than AI estimation.")),
    };
}

// Studio page: an introduction, four items, and a last item whose title is the companion host
// itself.
QList<HelpElement> studioContent()
{
    // Read once and used three times: in the introduction, as the last item's title and at the
    // start of that item's text. All three therefore stay identical if the host changes.
    const QString companion = AppLinks::companionHost();
    return {
        intro(QStringLiteral("Zarvella's Lyrantis is part of Zarvella's Studio, a suite of AI-powered creative "
                             "tools: Zarvella's Lyrantis, Zarvella's Pictavia, Zarvella's Harmadeck, and ")
              + companion + QStringLiteral(".")),
        item(QStringLiteral("Send to Harmadeck"),
             QStringLiteral("Click 'Send to Studio' on any song to push it to Zarvella's Harmadeck for audio "
                            "generation. Studio receives the lyrics, metadata, and music theory data to produce a "
                            "full track.")),
        item(QStringLiteral("Send to Pictavia"),
             QStringLiteral("Songs can also be sent to Zarvella's Pictavia for cover artwork. Pictavia uses the "
                            "song's genre, mood, and title to generate album or track art via AI image "
                            "generation.")),
        item(QStringLiteral("File-based bridge"),
             QStringLiteral("The bridge writes song data as JSON to each app's library directory. No network "
                            "required when all apps run on the same machine.")),
        item(QStringLiteral("Ecosystem data"),
             QStringLiteral("When you generate ecosystem metadata (colors, DSP, lighting cues), that data travels "
                            "with the song to Harmadeck and Pictavia — keeping visuals, audio, and production in "
                            "sync.")),
        item(companion,
             companion
                 + QStringLiteral(" extends the suite with web-based sharing and collaboration. The apps use an open "
                                  "API format, so compatible servers from other providers can be connected as "
                                  "well.")),
    };
}

// Settings page: five items and no introduction.
QList<HelpElement> settingsContent()
{
    return {
        item(QStringLiteral("LLM Providers"),
             QStringLiteral("MLX Local runs models on your own computer — fast, private, no API key. OpenRouter uses "
                            "cloud models — requires an API key, pay-per-use. Ollama connects to a self-hosted "
                            "instance. LM Studio is similar to Ollama. Custom lets you use any OpenAI-compatible "
                            "endpoint.")),
        item(QStringLiteral("Temperature"),
             QStringLiteral("Controls creativity: 0.1 = focused and predictable, 0.7 = balanced, 1.0+ = wild and "
                            "experimental. Higher values produce more varied but less coherent output.")),
        item(QStringLiteral("Max Tokens"),
             QStringLiteral("Output length limit. Typical songs need 2000-4000 tokens. Long or complex songs may "
                            "need 4000-8000. Higher limits use more memory and cost more with cloud providers.")),
        item(QStringLiteral("Custom Instructions"),
             QStringLiteral("Prepended to the lyrantis's system prompt. Use to steer style preferences, genre "
                            "tendencies, lyrical tone, language, or any creative direction you want applied to all "
                            "generations.")),
        item(QStringLiteral("Data Pipeline"),
             QStringLiteral("'Ingest Messages' imports and indexes your iMessage conversations. 'Analyze & Build "
                            "Graph' extracts people, themes, and emotions into the knowledge graph. Run Ingest "
                            "first, then Analyze.")),
    };
}

// Shortcuts page: instead of items it uses a heading, six shortcuts, a divider, then a second
// heading with one shortcut. Each shortcut is grouped under the heading that precedes it in the
// list.
QList<HelpElement> shortcutsContent()
{
    // These strings only describe keys and bind nothing, so they must be kept in step by hand with
    // wherever the shortcuts are defined.
    return {
        heading(QStringLiteral("Songwriting")),
        shortcut(QStringLiteral("Ctrl+Return"), QStringLiteral("Send chat message / Generate song")),
        shortcut(QStringLiteral("Ctrl+N"), QStringLiteral("New chat session")),
        shortcut(QStringLiteral("Ctrl+S"), QStringLiteral("Save settings / Save song edits")),
        shortcut(QStringLiteral("Ctrl+E"), QStringLiteral("Enter edit mode (Song view)")),
        shortcut(QStringLiteral("Ctrl+Shift+C"), QStringLiteral("Copy lyrics to clipboard")),
        shortcut(QStringLiteral("Esc"), QStringLiteral("Cancel editing / Close sheet")),
        divider(),
        heading(QStringLiteral("App")),
        shortcut(QStringLiteral("Ctrl+?"), QStringLiteral("Open Help")),
    };
}

} // namespace

namespace HelpContent {

// The order of this list is the order in which callers receive the topics. It holds the same
// twelve topics the switches below handle, each exactly once.
QList<HelpTopic> allTopics()
{
    return {HelpTopic::gettingStarted, HelpTopic::chat,         HelpTopic::explore, HelpTopic::queue,
            HelpTopic::library,        HelpTopic::sources,      HelpTopic::textMessages, HelpTopic::theory,
            HelpTopic::audio,          HelpTopic::studio,       HelpTopic::settings, HelpTopic::shortcuts};
}

// Short list name of a topic. The switch has no default, so the compiler's switch warnings can
// flag an enumerator that was added to HelpTopic but not here.
QString title(HelpTopic topic)
{
    switch (topic) {
    case HelpTopic::gettingStarted: return QStringLiteral("Getting Started");
    case HelpTopic::chat: return QStringLiteral("Tevrin Chat");
    case HelpTopic::explore: return QStringLiteral("Explore & Generate");
    case HelpTopic::queue: return QStringLiteral("Song Queue");
    case HelpTopic::library: return QStringLiteral("Library & Import");
    case HelpTopic::sources: return QStringLiteral("Sources & Articles");
    case HelpTopic::textMessages: return QStringLiteral("Text Messages & Graph");
    case HelpTopic::theory: return QStringLiteral("Music Theory & Ecosystem");
    case HelpTopic::audio: return QStringLiteral("Audio Analysis");
    case HelpTopic::studio: return QStringLiteral("Studio Bridge");
    case HelpTopic::settings: return QStringLiteral("Settings");
    case HelpTopic::shortcuts: return QStringLiteral("Keyboard Shortcuts");
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an
    // out-of-range integer, and yields an empty string.
    return {};
}

// Gives a dotted symbolic icon name rather than a file path; pageIcon replaces gettingStarted's
// "star" with its filled form.
QString topicIcon(HelpTopic topic)
{
    switch (topic) {
    case HelpTopic::gettingStarted: return QStringLiteral("star");
    case HelpTopic::chat: return QStringLiteral("bubble.left.and.text.bubble.right");
    case HelpTopic::explore: return QStringLiteral("wand.and.stars");
    case HelpTopic::queue: return QStringLiteral("list.number");
    case HelpTopic::library: return QStringLiteral("music.note.list");
    case HelpTopic::sources: return QStringLiteral("newspaper");
    case HelpTopic::textMessages: return QStringLiteral("message");
    case HelpTopic::theory: return QStringLiteral("music.note.tv");
    case HelpTopic::audio: return QStringLiteral("waveform");
    case HelpTopic::studio: return QStringLiteral("link");
    case HelpTopic::settings: return QStringLiteral("gearshape");
    case HelpTopic::shortcuts: return QStringLiteral("keyboard");
    }
    // An out-of-range topic gets an empty icon name.
    return {};
}

// Heading of the page itself, which may be longer than the topic's list title.
QString pageTitle(HelpTopic topic)
{
    // Only two topics get a distinct page title. For example, studio's page reads "Studio Bridge &
    // Ecosystem" while its list entry stays "Studio Bridge".
    switch (topic) {
    case HelpTopic::gettingStarted: return QStringLiteral("Welcome to Zarvella's Lyrantis");
    case HelpTopic::studio: return QStringLiteral("Studio Bridge & Ecosystem");
    // Every other topic reuses its list title, so pageTitle(HelpTopic::queue) is "Song Queue".
    default: return title(topic);
    }
}

// Page icon: gettingStarted gets "star.fill" instead of the list's "star", and every other topic
// reuses topicIcon.
QString pageIcon(HelpTopic topic)
{
    if (topic == HelpTopic::gettingStarted)
        return QStringLiteral("star.fill");
    return topicIcon(topic);
}

// Builds a topic's page elements by calling its builder. Nothing is cached, so each call
// constructs all strings and elements anew.
QList<HelpElement> topicContent(HelpTopic topic)
{
    switch (topic) {
    case HelpTopic::gettingStarted: return gettingStartedContent();
    case HelpTopic::chat: return chatContent();
    case HelpTopic::explore: return exploreContent();
    case HelpTopic::queue: return queueContent();
    case HelpTopic::library: return libraryContent();
    case HelpTopic::sources: return sourcesContent();
    case HelpTopic::textMessages: return textMessagesContent();
    case HelpTopic::theory: return theoryContent();
    case HelpTopic::audio: return audioContent();
    case HelpTopic::studio: return studioContent();
    case HelpTopic::settings: return settingsContent();
    case HelpTopic::shortcuts: return shortcutsContent();
    }
    // An out-of-range topic yields an empty page rather than failing.
    return {};
}

} // namespace HelpContent
