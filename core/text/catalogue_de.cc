// The German edition of the message catalogue.
#include "core/catalogue.h"

// Umlauts are written out as ae, oe and ue, which keeps the texts plain ASCII. A const at
// namespace scope is visible to other files only if an extern declaration comes before it, so a
// new message also needs one in core/catalogue.h.
const char* const MSG_INDEX_IN_USE = "Index in Bearbeitung, warte...";
const char* const MSG_INDEX_OPEN_FAILED = "Kann Index File nicht oeffnen !!!";
const char* const MSG_INDEX_UPDATING = "Aktualisiere Fileindex... kleinen Moment bitte...";
const char* const MSG_INFORM_SYSOP = "Bitte SysOp informieren";
const char* const MSG_DONE = "Fertig.";
// A predicate without a subject, like MSG_IS_DUPE: it reads properly only behind the name of
// something.
const char* const MSG_ALREADY_HERE = "ist schon vorhanden";
// Runs on into MSG_DIZ_CHOICE_2; the "um" here needs the "zu benutzen" there.
const char* const MSG_DIZ_CHOICE_1 = "oder drueck Enter, um";
const char* const MSG_DIZ_CHOICE_2 = "eine FILE_ID.DIZ aus dem Archiv zu benutzen";
const char* const MSG_TEXT_GENERATED = "Text generiert von Up-Sieve";
const char* const MSG_NEW_UPLOAD = "Neues Upload";
const char* const MSG_HELLO = "Hallo";
// The verb of this sentence stands in MSG_TO_MY_FILEBASE, so the two texts have to be changed
// together.
const char* const MSG_GLAD_TO_APPEND = "Habe Dein Upload von";
const char* const MSG_TO_MY_FILEBASE = "gerne entgegengenommen :-))";
const char* const MSG_MANY_THANKS = "vielen Dank";
const char* const MSG_THANKS_FOR_UPLOAD = "Danke fuer den Upload";
const char* const MSG_GENERATED_BY = "generiert von Up-Sieve";
const char* const MSG_IS_DUPE = "ist ein Dupe !!!!!!!!!!!!!!!";
// One sentence over two texts, broken between "Upload" and "Checker".
const char* const MSG_DUPE_ADVICE_1 =
    "Benutze doch vor dem naechsten Upload die Moeglichkeit, dass der Upload";
const char* const MSG_DUPE_ADVICE_2 =
    "Checker vorher ueberprueft, ob das File schon vorhanden ist!!!";
const char* const MSG_PRESS_ANY_KEY = "Drueck ein Taste";
const char* const MSG_WAIT = "Warte...";
// The blank at the end is part of the text and keeps whatever is printed next apart from it.
const char* const MSG_UPDATING_STATISTICS = "Aendere Deine File Statistik ";
const char* const MSG_CANNOT_DECOMPRESS = "Dein Upload kann nicht entpackt werden !! ";
const char* const MSG_VIRUS = "Dein Upload enthaelt einen VIRUS !!";
// Ends in the middle of the sentence; the age has to follow.
const char* const MSG_TOO_OLD = "Dein Upload ist leider zu alt, max. Alter ist";
const char* const MSG_NO_DIZ = "Keine FILE_ID.DIZ gefunden";
const char* const MSG_ENTER_DESCRIPTION = "Bitte gib eine Beschreibung ein";
const char* const MSG_FOR = "fuer";
const char* const MSG_FOUR_LINES = "4 Zeilen";
// Continues in MSG_WITH_A, which still needs the character to begin with named after it.
const char* const MSG_PRIVATE_HINT =
    "Falls dieses Upload nur fuer den SysOp ist, beginn Deine Beschreibung";
const char* const MSG_WITH_A = "mit einem";
const char* const MSG_FINISH_DESCRIPTION =
    "Beende Deine Beschreibung, indem Du 'ENTER' in einer leeren Zeile drueckst";
const char* const MSG_ONE_LINE_MINIMUM = "Mindest ein Zeile als Beschreibung !!";
const char* const MSG_WRONG_CFG_VERSION = "falsche Version des CFG Files";
const char* const MSG_TO_CONTINUE = "um weiterzumachen";
const char* const MSG_LAST_UPLOAD_INCOMPLETE =
    "Dein letztes Upload wurde abgebrochen (Carrier lost ?)";
// Opens a question that each of the three choices below can finish, so a choice has to stay an
// infinitive phrase.
const char* const MSG_WOULD_YOU = "Willst Du";
const char* const MSG_CHOICE_CONTINUE = "weiter uploaden   ";
const char* const MSG_CHOICE_CHECK_ONLY = "bisher empfangene Files testen";
const char* const MSG_CHOICE_DELETE = "alle emfangenen Dateien loeschen";
const char* const MSG_YOUR_CHOICE = "Deine Wahl";
const char* const MSG_PROTOCOL_SELECTION = "Protokoll  Auswahl";
const char* const MSG_QUIT_WITHOUT_CHOICE = " ENDE ohne Auswahl ";
// The comma at the end leads into the relative clause that opens MSG_PREENTRY_INTRO_2.
const char* const MSG_PREENTRY_INTRO_1 =
    "Um Dupe Uploads zu verhindern, hast Du die Moeglichkeit, die Filenamen,";
const char* const MSG_PREENTRY_INTRO_2 = "die Du uploaden willst, vorher einzugeben.";
const char* const MSG_PREENTRY_INTRO_3 =
    "Ebenfalls kannst Du Filebeschreibungen vor dem Upload eingeben !!";
// Like the other questions here, it ends in a blank so that what follows stands clear of the
// question mark.
const char* const MSG_ASK_ENTER_NAMES = "Willst Du die Dateinamen eingeben ? ";
const char* const MSG_FILE_NAME = "Dateiname : ";
const char* const MSG_READY_TO_START = "Alles klar bei Dir um den Upload zu starten ? ";
const char* const MSG_ASK_TERMINATE = "Verbindung beenden nach Upload Check ? ";
const char* const MSG_LETS_GO = "Na dann man los, hau rein...";
const char* const MSG_CHECKING_UPLOADS = "Teste Dein(e) Upload(s), Momentchen...";
const char* const MSG_PRESS = "Druecke";
// Makes sense only after MSG_PRESS and the name of a key, and its "oder" expects an alternative
// such as the one in MSG_TO_CONTINUE.
const char* const MSG_TO_TERMINATE_OR = "fuer Auflegen oder";
const char* const MSG_TERMINATING_CALL = "Beende die Verbindung";
const char* const MSG_NODE_BUSY =
    "Auf diesem Node laeuft schon ein Upload Check, bitte spaeter nochmal.";

const char* const MSG_DISK_FULL =
    "Die Platte der BBS ist voll, Dein Upload kann jetzt nicht abgelegt werden !!";

// Each month takes exactly three letters, so month m starts at offset 3 * (m - 1): March is at
// offset 6, "Mae". A longer or shorter name would shift all the months behind it.
const char* const MSG_MONTHS = "JanFebMaeAprMaiJunJulAugSepOktNovDez";
// Lets code tell which set of texts it is linked with.
const char* const kEdition = "de";
