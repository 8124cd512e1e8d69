// UltraStar files as song packs carry them: UTF-16 with a byte-order mark, an #ENCODING header
// naming the code page, windows-1250 text without one, and the older duet singer tags.
#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "fixtures.hpp"
#include "song_text.hpp"
#include "tarlumen/formats/source.hpp"
#include "tarlumen/formats/ultrastar.hpp"

namespace tarlumen::formats {
namespace {

using testing::bytes_of;
using testing::encode_as;
using testing::UltraStarText;

// Folder argument for the direct parse_ultrastar calls, which take their bytes from memory. The
// loader calls use a path inside a TempDir instead.
const std::filesystem::path kFolder = "/songs/one";

// A small song at BPM 120 with its own title, artist and syllables, plus extra header lines.
std::string song(std::string_view title, std::string_view artist, std::vector<std::string> headers,
                 std::vector<std::string_view> syllables) {
  // The extra headers go first, before TITLE, and the Polish case relies on it: cutting the text
  // after its first line break removes exactly the #ENCODING line. The MP3, TITLE and ARTIST
  // headers also have to stay, since the file cases expect a load with no warnings.
  UltraStarText t;
  for (const auto& h : headers) t.line(h);
  t.header("TITLE", title).header("ARTIST", artist).header("MP3", "song.mp3").header("BPM", "120");
  long long beat = 0;
  // The beat is advanced before it is used, so notes start at 4, 8, 12 and, being 4 beats long,
  // touch without gaps. No break line is written between them.
  for (const auto s : syllables) t.note(':', beat += 4, 4, 0, s);
  return t.line("E").str();
}

// The mark is put in front as raw bytes, after the text has been encoded. Passing it through the
// encoder with the text would turn it into other characters.
std::vector<std::uint8_t> with_mark(std::string_view mark, const std::string& encoded) {
  return bytes_of(std::string(mark) + encoded);
}

// A duet of one note per singer, with the given header lines after the usual ones.
std::string duet(std::vector<std::string> headers) {
  // The extra headers must come before P1, because a header line after the first notes no longer
  // counts as one. Their order is kept, which lets a case put #P1 before or after #DUETSINGERP1.
  // The text has no closing E line.
  UltraStarText t = UltraStarText::song();
  for (const auto& h : headers) t.line(h);
  return t.line("P1").note(':', 0, 4, 0, "one").line("P2").note(':', 8, 4, 0, "two").str();
}

// Joins the notes of all phrases with "|", so "Ка", "лин", "ка" gives "Ка|лин|ка". A phrase break
// leaves no trace in the result. The separator is added only once the output holds something, so
// an empty syllable at the very start would not show.
std::string syllables_of(const core::Track& track) {
  std::string out;
  for (const auto& p : track.phrases()) {
    for (const auto& n : p.notes()) out += (out.empty() ? "" : "|") + n.syllable;
  }
  return out;
}

// The bytes are owned, but the text fields are views, so whatever they point at must outlive the
// case list. That holds for literals and for the local string norwegian, not for a temporary
// std::string.
struct FileCase {
  std::string_view name;
  std::vector<std::uint8_t> bytes;
  std::string_view encoding;
  std::string_view title;
  std::string_view artist;
  std::string_view syllables;  // of the first track, "|" between notes
  // One entry per expected track, with nullopt for an unnamed one. The whole vector is compared,
  // so {nullopt} also demands exactly one track and a duet exactly two.
  std::vector<std::optional<std::string>> track_names;
};

TEST(UltraStarFiles, EncodingsAndDuetNamesAsSongPacksWriteThem) {
  const std::string cyrillic = song("Калинка", "Éloïse", {}, {"Ка", "лин", "ка"});
  // A lone high surrogate in the title and an odd byte at the very end: one U+FFFD each.
  const std::string broken_utf16 = encode_as("#TITLE:Ка", "UTF-16LE") + std::string("\x00\xD8", 2) +
                                   encode_as("линка\n#ARTIST:A\n#MP3:a.mp3\n#BPM:120\n: 0 4 0 la\nE", "UTF-16LE") + "\x41";
  // Used twice: whole, where the header names the code page, and without its first line, where the
  // code page has to be detected.
  const std::string polish = song("Zażółć gęślą jaźń", "Łukasz Wiśniewski", {"#ENCODING:CP1250"}, {"Świę", "ta", "są"});
  const std::string norwegian = "Dårlig vær";
  // The same Norwegian song under different headers, so that only the header decides the result.
  // In CP865 å is byte 0x86, æ 0x91 and ø 0x9B, which windows-1252 reads as †, ‘ and ›. That is
  // why "Dårlig vær" is expected as "D†rlig v‘r" when the CP865 name is not applied.
  const auto cp865 = [&](std::vector<std::string> headers) {
    return bytes_of(encode_as(song(norwegian, "Søren Ærø", std::move(headers), {"då", "rlig", "vær"}), "CP865"));
  };
  // Real windows-1252 text for header values that name no usable code page. Those files are
  // expected to load as if the header were absent, through detection.
  const auto french = [](std::vector<std::string> headers) {
    return bytes_of(encode_as(song("Été à Noël", "Éloïse", std::move(headers), {"Ça", "été", "déjà"}), "WINDOWS-1252"));
  };
  const std::string russian = song("Калинка", "Народная песня", {"#ENCODING:koi8-r"}, {"Ка", "лин", "ка", "моя"});
  // The tag is appended after the E line, past the notes, and starts with its own line break.
  // Being plain ASCII, it can be joined to text that is already encoded.
  const std::string body_tag = encode_as(song(norwegian, "Søren Ærø", {}, {"då"}), "CP865") + "\n#ENCODING:CP865";

  // Together the rows fix which source of the encoding wins. Text that is valid UTF-8 stays UTF-8
  // even under #ENCODING:CP1252; otherwise a known code page in the last #ENCODING header is used;
  // otherwise the detector decides. For singer names, a filled #P1 beats #DUETSINGERP1 in either
  // order, while an empty one leaves the older tag in force.
  const std::vector<FileCase> cases = {
      {"UTF-16LE with a mark", with_mark("\xFF\xFE", encode_as(cyrillic, "UTF-16LE")), "UTF-16LE", "Калинка", "Éloïse",
       "Ка|лин|ка", {std::nullopt}},
      {"UTF-16BE with a mark", with_mark("\xFE\xFF", encode_as(cyrillic, "UTF-16BE")), "UTF-16BE", "Калинка", "Éloïse",
       "Ка|лин|ка", {std::nullopt}},
      {"UTF-16 malformed units", with_mark("\xFF\xFE", broken_utf16), "UTF-16LE", "Ка\uFFFDлинка", "A", "la",
       {std::nullopt}},
      {"#ENCODING:CP1250 Polish", bytes_of(encode_as(polish, "WINDOWS-1250")), "windows-1250", "Zażółć gęślą jaźń",
       "Łukasz Wiśniewski", "Świę|ta|są", {std::nullopt}},
      {"#ENCODING:CP865 Norwegian", cp865({"#ENCODING:CP865"}), "CP865", norwegian, "Søren Ærø", "då|rlig|vær",
       {std::nullopt}},
      {"#ENCODING:KOI8-R Russian", bytes_of(encode_as(russian, "KOI8-R")), "KOI8-R", "Калинка", "Народная песня",
       "Ка|лин|ка|моя", {std::nullopt}},
      {"the last #ENCODING wins", cp865({"#ENCODING:Nonsense", "#encoding : cp865 "}), "CP865", norwegian,
       "Søren Ærø", "då|rlig|vær", {std::nullopt}},
      // Today's result for these: the detector's windows-1252.
      {"#ENCODING:AUTO detects", cp865({"#ENCODING:CP865", "#ENCODING:AUTO"}), "windows-1252", "D†rlig v‘r",
       "S›ren ’r›", "d†|rlig|v‘r", {std::nullopt}},
      {"#ENCODING after the header stage", bytes_of(body_tag), "windows-1252", "D†rlig v‘r", "S›ren ’r›", "d†",
       {std::nullopt}},
      {"#ENCODING:UTF8 on windows-1252", french({"#ENCODING:UTF8"}), "windows-1252", "Été à Noël", "Éloïse",
       "Ça|été|déjà", {std::nullopt}},
      {"#ENCODING:Nonsense", french({"#ENCODING:Nonsense"}), "windows-1252", "Été à Noël", "Éloïse", "Ça|été|déjà",
       {std::nullopt}},
      {"#ENCODING:UTF-16 in ASCII text", french({"#ENCODING:UTF-16"}), "windows-1252", "Été à Noël", "Éloïse",
       "Ça|été|déjà", {std::nullopt}},
      {"valid UTF-8 with #ENCODING:CP1252", bytes_of(song("Été à Noël", "Éloïse", {"#ENCODING:CP1252"}, {"Ça"})),
       "UTF-8", "Été à Noël", "Éloïse", "Ça", {std::nullopt}},
      // windows-1250 text without a header; the detector calls the Czech one ISO-8859-2.
      {"Polish windows-1250 detected", bytes_of(encode_as(polish.substr(polish.find('\n') + 1), "WINDOWS-1250")),
       "windows-1250", "Zażółć gęślą jaźń", "Łukasz Wiśniewski", "Świę|ta|są", {std::nullopt}},
      {"Czech guessed ISO-8859-2", bytes_of(encode_as(song("Žluťoučký kůň", "Jiří", {}, {"kůň"}), "WINDOWS-1250")),
       "windows-1250", "Žluťoučký kůň", "Jiří", "kůň", {std::nullopt}},
      {"#DUETSINGERP1/2 alone", bytes_of(duet({"#DUETSINGERP1:Anna", "#DUETSINGERP2:Boris"})), "UTF-8", "Song",
       "Artist", "one", {"Anna", "Boris"}},
      {"#P1 before #DUETSINGERP1", bytes_of(duet({"#P1:Anna", "#DUETSINGERP1:Old", "#DUETSINGERP2:Boris"})), "UTF-8",
       "Song", "Artist", "one", {"Anna", "Boris"}},
      {"#P1 after #DUETSINGERP1", bytes_of(duet({"#DUETSINGERP1:Old", "#P1:Anna", "#P2:Boris", "#DUETSINGERP2:Old"})),
       "UTF-8", "Song", "Artist", "one", {"Anna", "Boris"}},
      {"empty #P1 gives way", bytes_of(duet({"#P1:", "#DUETSINGERP1:Anna"})), "UTF-8", "Song", "Artist", "one",
       {"Anna", std::nullopt}},
  };
  // Each fixture goes through a file on disk and the loader, as a song from a pack does.
  const testing::TempDir dir;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const FileCase& c = cases[i];
    SCOPED_TRACE(c.name);
    // The size is passed explicitly because UTF-16 bytes contain zeros, and a view built from the
    // pointer alone would end at the first one.
    const std::string_view content(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
    // Files are named by index, since case names contain characters such as "/" that would split
    // the path.
    const auto path = dir.write(std::to_string(i) + ".txt", content);
    const auto loaded = source::load_song_file(path, SongFormat::UltraStar);
    // A failed ASSERT leaves the whole test, so the rows after a failing one do not run. It has to
    // come before loaded is dereferenced below.
    ASSERT_TRUE(loaded) << loaded.error().message();
    const core::Song& got = loaded->song;
    EXPECT_EQ(got.meta().title, c.title);
    EXPECT_EQ(got.meta().artist, c.artist);
    EXPECT_EQ(got.meta().bpm, 120.0);
    EXPECT_EQ(syllables_of(got.tracks().front()), c.syllables);
    std::vector<std::optional<std::string>> names;
    for (const auto& t : got.tracks()) names.push_back(t.name);
    EXPECT_EQ(names, c.track_names);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(loaded->warnings.empty()) << loaded->warnings.front().message;
    // The detected encoding is taken from a second parse of the same bytes, this time straight
    // from memory.
    EXPECT_EQ(ultrastar::parse_ultrastar(c.bytes, kFolder)->encoding, c.encoding);
  }
}

TEST(UltraStarFiles, EncodingNames) {
  // Lookup ignores case and returns one fixed spelling: "CP1250" and "Windows-1251" give
  // "windows-1250" and "windows-1251". Unicode names, AUTO and Locale give nullopt, which leaves
  // the choice to the other rules. The match covers the whole value, so "CP1252//IGNORE" is
  // refused rather than shortened, and a bare "CP" is not enough.
  const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases = {
      {"CP1250", "windows-1250"}, {"cp1252", "windows-1252"}, {"CP865", "CP865"},     {"CP437", "CP437"},
      {"Windows-1251", "windows-1251"}, {"iso-8859-2", "ISO-8859-2"}, {"KOI8-R", "KOI8-R"}, {"UTF8", std::nullopt},
      {"utf-8", std::nullopt},  {"AUTO", std::nullopt},  {"Locale", std::nullopt}, {"UTF-16", std::nullopt},
      {"CP1252//IGNORE", std::nullopt}, {"Nonsense", std::nullopt}, {"", std::nullopt}, {"CP", std::nullopt},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(named_encoding(value), expected) << value;
}

// Western songs in windows-1252 must not be taken for Central European text.
constexpr std::array<std::string_view, 30> kGerman = {
    "Über den Dächern der schlafenden Stadt", "zähl' ich die Sterne, bis keiner mehr glänzt",
    "Müde Laternen am nassen Asphalt", "flüstern mir Grüße aus früherer Zeit",
    "Hör mir zu, wenn die Stille beginnt", "spür, wie der Frühling die Straßen durchweht",
    "Schließ deine Augen und träum dich hinaus", "über die Brücken, die Flüsse, das Meer",
    "Wärme im Herzen und Schnee auf dem Dach", "fröhliche Kinder vor Bäckereien",
    "Grün sind die Wälder und golden das Feld", "süß ist der Duft von gebräuntem Gebäck",
    "Kühl weht der Wind über Höhen und Täler", "während die Glocken den Abend begrüßen",
    "Öffne die Tür, lass die Sonne herein", "hänge die Sorgen an Haken aus Stahl",
    "Fühlst du die Töne, sie tragen uns weit", "näher und näher zum schönsten Moment",
    "Mädchen und Jungen, sie tanzen im Kreis", "Väter und Mütter erzählen vom Glück",
    "Lächeln im Regen, wir gehen zu Fuß", "heiß ist der Sommer und kürzer die Nacht",
    "Blätter, sie fallen, der Herbst färbt das Land", "Schlüssel verloren, doch wir finden heim",
    "Später am Abend erklingt unser Lied", "für alle Freunde, die fern von uns sind",
    "Größer als Berge ist unser Gefühl", "spät in der Nacht, wenn die Uhr leise schlägt",
    "Grüß mir die Möwen am nördlichen Strand", "bis wir uns wiedersehn, träum ich von dir"};
// The size must match the number of lines: with fewer, the array would be filled up with empty
// views and still compile. Letters such as è, ê and œ have bytes that mean č, ę and ś in
// windows-1250, so a wrong choice would also change the sung text.
constexpr std::array<std::string_view, 30> kFrench = {
    "Sous le ciel gris de l'été qui s'en va", "j'ai écrit ton prénom sur la fenêtre",
    "Les rêves s'envolent au-delà des forêts", "et la rivière chante à côté de moi",
    "Où es-tu passée, ma belle étrangère", "ton cœur bat encore au rythme des saisons",
    "Déjà l'hiver frappe à notre porte", "la neige est tombée sur les toits gelés",
    "Écoute la mélodie qui naît du silence", "une chanson légère, une prière",
    "Ça fait longtemps qu'on n'a pas dansé", "sous les lumières de la fête foraine",
    "Les garçons rêvent et les filles sourient", "près de la fontaine, au cœur du village",
    "Ô mon amour, reste encore une fois", "jusqu'à l'aube où s'éteignent les étoiles",
    "Nous marcherons sur les quais de la Seine", "où les bouquinistes vendent leurs poèmes",
    "Il était une fois un garçon très ému", "qui cherchait la clé d'un château perdu",
    "Là-haut, les oiseaux tracent leur chemin", "et moi je t'attends, fidèle au rendez-vous",
    "Dis-moi pourquoi la mer est si bleue", "pourquoi le soleil se couche à l'ouest",
    "Mon âme s'élève au-dessus des nuages", "légère comme une plume, libre et heureuse",
    "Noël approche, la ville est en fête", "les enfants espèrent des cadeaux sous le sapin",
    "Reviens vers moi avant que l'été ne finisse", "et garde en toi la douceur de ce baiser"};
// ñ and ¿ share their bytes with ń and ż in windows-1250.
constexpr std::array<std::string_view, 30> kSpanish = {
    "Bajo la luna de aquel verano", "canté tu nombre junto al mar",
    "¿Dónde estarás esta mañana?", "¡Ay, corazón, no dejes de soñar!",
    "La música suena en la plaza mayor", "los niños bailan con alegría",
    "Mañana saldrá el sol otra vez", "y volverá la ilusión perdida",
    "Camino despacio por la ciudad", "pensando en tu sonrisa y tu canción",
    "El viento trae recuerdos de ayer", "cuando éramos jóvenes y libres",
    "Señora luna, dime la verdad", "¿por qué se esconde mi amor en la noche?",
    "Nunca olvidaré aquel rincón", "donde nació nuestra pasión",
    "La guitarra llora una canción", "que habla de lágrimas y de perdón",
    "Corazón valiente, sigue adelante", "que el camino es largo pero hermoso",
    "En el jardín florecen los jazmines", "y las golondrinas vuelven a su nido",
    "¡Qué bonita es la vida contigo!", "cada día es una nueva aventura",
    "Te espero en la estación del tren", "con una rosa y un corazón sincero",
    "Bailemos juntos hasta el amanecer", "bajo las estrellas del cielo andaluz",
    "Pingüinos en la nieve, cigüeñas en la torre", "así es la canción que el niño cantó"};
// Here å is the telling letter: its byte is ĺ in windows-1250, while ä and ö are the same in both
// code pages. The shortest run sees only the first three lines, so they need to keep words like
// "går".
constexpr std::array<std::string_view, 30> kSwedish = {
    "Över ängarna dansar en vind", "som viskar om sommarens ljus",
    "Jag går längs stranden när solen går ner", "och måsarna skriker vid kajen",
    "Kom hem till mig innan vintern är här", "där snön ligger vit över fälten",
    "Minns du den gången vi seglade ut", "på sjön där näckrosorna blommar",
    "Små röda stugor vid skogens kant", "och rök som stiger från skorstenen",
    "Älskade, hör hur fåglarna sjunger", "i björkarnas gröna kronor",
    "Vi dansar runt stången på midsommarafton", "med blommor i håret och glädje i själen",
    "Det är mörkt i november men ljust i ditt hjärta", "och stjärnorna tänds över staden",
    "Åren går fort men minnena stannar", "som stenar i bäcken av silver",
    "Jag längtar till havet, till klipporna där", "där vågorna slår mot min själ",
    "Höstlöven faller i rött och i guld", "på gatorna hemma i Göteborg",
    "Sjung med mig nu när kvällen är sen", "och månen står blek över sjön",
    "Någon gång ska vi mötas igen", "på bryggan där allting började",
    "Fröken Andersson går till sitt café", "där doften av kaffe och kanel är söt",
    "Ömt håller jag din hand i min", "tills gryningen färgar himlen röd"};

TEST(UltraStarFiles, WesternWindows1252LyricsStayWindows1252) {
  const std::array<std::pair<std::string_view, const std::array<std::string_view, 30>*>, 4> languages = {
      {{"Über den Dächern", &kGerman}, {"Été à Noël", &kFrench}, {"Mañana", &kSpanish}, {"Över ängarna", &kSwedish}}};
  for (const auto& [title, lyrics] : languages) {
    SCOPED_TRACE(title);
    // From the first three lines up to the whole song: short files are the detector's weak spot.
    for (const std::size_t count : {3u, 10u, 30u}) {
      UltraStarText t;
      t.header("TITLE", title).header("ARTIST", "Künstlerin").header("MP3", "song.mp3").header("BPM", "300");
      std::string expected;
      long long beat = 0;
      // Each word becomes a note, and every word but the first in a line carries its leading
      // space. Joining the syllables therefore restores the line, though no space separates one
      // line from the next.
      for (std::size_t i = 0; i < count; ++i) {
        std::istringstream words{std::string((*lyrics)[i])};
        std::string word;
        for (bool first = true; words >> word; first = false) {
          const std::string syllable = first ? word : " " + word;
          // Notes start 4 beats apart and last 3, leaving one beat free between them.
          t.note(':', beat += 4, 3, 0, syllable);
          expected += syllable;
        }
        // The break takes a beat step of its own. The six words of the first German line start at
        // beats 4 to 24, the break is at 28 and the next line begins at 32. The last line gets a
        // break too, directly before E.
        t.line("- " + std::to_string(beat += 4));
      }
      const auto parsed = ultrastar::parse_ultrastar(bytes_of(encode_as(t.line("E").str(), "WINDOWS-1252")), kFolder);
      ASSERT_TRUE(parsed) << parsed.error().message();
      // For German this is the check that matters: ä, ö, ü and ß have the same bytes in
      // windows-1250, so the text comparisons would pass under either code page.
      EXPECT_EQ(parsed->encoding, "windows-1252") << count << " lines";
      EXPECT_EQ(parsed->song.meta().title, title);
      // Syllables are joined across phrases without a separator, as in expected, so where the
      // phrases split is not checked here.
      std::string sung;
      for (const auto& p : parsed->song.main_track().phrases()) {
        for (const auto& n : p.notes()) sung += n.syllable;
      }
      EXPECT_EQ(sung, expected);
    }
  }
}

}  // namespace
}  // namespace tarlumen::formats
