<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>CommandLine</name>
    <message>
        <source>The twelve slots: number, name, application, items, last save.</source>
        <translation>I dodici slot: numero, nome, applicazione, elementi, ultimo salvataggio.</translation>
    </message>
    <message>
        <source>When each slot was saved and what changed since; with a slot, what changed.</source>
        <translation>Quando è stato salvato ogni slot e cosa è cambiato da allora; con uno slot, cosa è cambiato.</translation>
    </message>
    <message>
        <source>Save the slot&apos;s items; the previous save is kept as an earlier one.</source>
        <translation>Salva gli elementi dello slot; l’ultimo salvataggio viene tenuto come salvataggio precedente.</translation>
    </message>
    <message>
        <source>Put the slot&apos;s items back as the latest save (or the save --from DATE) holds them.</source>
        <translation>Rimetti a posto gli elementi dello slot come li contiene l’ultimo salvataggio (o il salvataggio --from DATE).</translation>
    </message>
    <message>
        <source>Delete the slot&apos;s items; undo puts them back.</source>
        <translation>Elimina gli elementi dello slot; undo li rimette a posto.</translation>
    </message>
    <message>
        <source>Check every save of every slot against its record.</source>
        <translation>Controlla ogni salvataggio di ogni slot con il suo registro.</translation>
    </message>
    <message>
        <source>The slot&apos;s saves, newest first, with their dates.</source>
        <translation>I salvataggi dello slot, dal più recente, con le loro date.</translation>
    </message>
    <message>
        <source>Take back the latest restore, delete or undo.</source>
        <translation>Annulla l’ultimo restore, delete o undo.</translation>
    </message>
    <message>
        <source>Usage: %1</source>
        <translation>Uso: %1</translation>
    </message>
    <message>
        <source>DATE is a save&apos;s date as &quot;tolva history SLOT&quot; shows it (2026-12-13T04:30:00); a unique beginning such as 2026-12-13 is enough.</source>
        <translation>DATE è la data di un salvataggio come la mostra «tolva history SLOT» (2026-12-13T04:30:00); basta un inizio univoco come 2026-12-13.</translation>
    </message>
    <message>
        <source>It asks before it goes ahead; --yes goes ahead without asking, and is needed when not run from a terminal.</source>
        <translation>Chiede conferma prima di procedere; --yes procede senza chiedere, ed è necessario quando non si esegue da un terminale.</translation>
    </message>
    <message>
        <source>Without a command, Tolva opens its window.</source>
        <translation>Senza un comando, Tolva apre la sua finestra.</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>Comandi:</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Opzioni:</translation>
    </message>
    <message>
        <source>Keep the settings and backups in DIR (made if missing).</source>
        <translation>Tieni le impostazioni e i backup in DIR (creata se manca).</translation>
    </message>
    <message>
        <source>Print the result as one JSON document.</source>
        <translation>Stampa il risultato come un unico documento JSON.</translation>
    </message>
    <message>
        <source>Go ahead without asking.</source>
        <translation>Procedi senza chiedere.</translation>
    </message>
    <message>
        <source>restore: the save to put back, by its date.</source>
        <translation>restore: il salvataggio da rimettere a posto, indicato dalla sua data.</translation>
    </message>
    <message>
        <source>Show this help; &quot;tolva help COMMAND&quot; shows a command&apos;s.</source>
        <translation>Mostra questo aiuto; «tolva help COMMAND» mostra quello di un comando.</translation>
    </message>
    <message>
        <source>Show the version.</source>
        <translation>Mostra la versione.</translation>
    </message>
    <message>
        <source>Exit status: 0 when every item went through, 1 when some did not or the command could not run, 2 for a usage error.</source>
        <translation>Stato di uscita: 0 quando tutti gli elementi sono riusciti, 1 quando alcuni non sono riusciti o non è stato possibile eseguire il comando, 2 per un errore d’uso.</translation>
    </message>
    <message>
        <source>--data-dir needs a folder.</source>
        <translation>--data-dir richiede una cartella.</translation>
    </message>
    <message>
        <source>--%1 goes with a command.</source>
        <translation>--%1 va usato con un comando.</translation>
    </message>
    <message>
        <source>help takes one command at most.</source>
        <translation>help accetta al massimo un comando.</translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;.</source>
        <translation>Comando sconosciuto «%1».</translation>
    </message>
    <message>
        <source>%1 needs a slot.</source>
        <translation>%1 richiede uno slot.</translation>
    </message>
    <message>
        <source>%1 does not take &quot;%2&quot;.</source>
        <translation>%1 non accetta «%2».</translation>
    </message>
    <message>
        <source>%1 does not take --%2.</source>
        <translation>%1 non accetta --%2.</translation>
    </message>
    <message>
        <source>See &quot;tolva --help&quot;.</source>
        <translation>Vedi «tolva --help».</translation>
    </message>
    <message>
        <source>Tolva is already running with the data folder %1 (in a window, or another tolva command). Quit it, or let it finish, and try again.</source>
        <translation>Tolva è già in esecuzione con la cartella dei dati %1 (in una finestra, o in un altro comando tolva). Chiudilo, o lascialo finire, e riprova.</translation>
    </message>
    <message>
        <source>Tolva cannot lock its data folder: %1. Remove it and try again.</source>
        <translation>Tolva non può bloccare la sua cartella dei dati: %1. Rimuovilo e riprova.</translation>
    </message>
    <message>
        <source>Slot</source>
        <translation>Slot</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>Applicazione</translation>
    </message>
    <message>
        <source>Items</source>
        <translation>Elementi</translation>
    </message>
    <message>
        <source>Last save</source>
        <translation>Ultimo salvataggio</translation>
    </message>
    <message>
        <source>added</source>
        <translation>aggiunto</translation>
    </message>
    <message>
        <source>removed</source>
        <translation>rimosso</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>modificato</translation>
    </message>
    <message>
        <source>never saved</source>
        <translation>mai salvato</translation>
    </message>
    <message>
        <source>saved %1</source>
        <translation>salvato il %1</translation>
    </message>
    <message>
        <source>1 file changed since</source>
        <translation>1 file cambiato da allora</translation>
    </message>
    <message>
        <source>%1 files changed since</source>
        <translation>%1 file cambiati da allora</translation>
    </message>
    <message>
        <source>1 item changed since</source>
        <translation>1 elemento cambiato da allora</translation>
    </message>
    <message>
        <source>%1 items changed since</source>
        <translation>%1 elementi cambiati da allora</translation>
    </message>
    <message>
        <source>unchanged since</source>
        <translation>invariato da allora</translation>
    </message>
    <message>
        <source>1 entry could not be read</source>
        <translation>non è stato possibile leggere 1 voce</translation>
    </message>
    <message>
        <source>%1 entries could not be read</source>
        <translation>non è stato possibile leggere %1 voci</translation>
    </message>
    <message>
        <source>unread</source>
        <translation>non letto</translation>
    </message>
    <message>
        <source>no application</source>
        <translation>nessuna applicazione</translation>
    </message>
    <message>
        <source>No slot has an application yet.</source>
        <translation>Nessuno slot ha ancora un’applicazione.</translation>
    </message>
    <message>
        <source>latest</source>
        <translation>ultimo</translation>
    </message>
    <message>
        <source>1 item</source>
        <translation>1 elemento</translation>
    </message>
    <message>
        <source>%1 items</source>
        <translation>%1 elementi</translation>
    </message>
    <message>
        <source>1 listed item was not there</source>
        <translation>1 elemento elencato non era presente</translation>
    </message>
    <message>
        <source>%1 listed items were not there</source>
        <translation>%1 elementi elencati non erano presenti</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation>non si può leggere: %1</translation>
    </message>
    <message>
        <source>Slot %1 (%2) has no save yet.</source>
        <translation>Lo slot %1 (%2) non ha ancora un salvataggio.</translation>
    </message>
    <message>
        <source>Saves of slot %1 (%2), newest first:</source>
        <translation>Salvataggi dello slot %1 (%2), dal più recente:</translation>
    </message>
    <message>
        <source>Verifying backups…</source>
        <translation>Verifica dei backup…</translation>
    </message>
    <message>
        <source>damaged</source>
        <translation>danneggiato</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>mancante</translation>
    </message>
    <message>
        <source>extra</source>
        <translation>in più</translation>
    </message>
    <message>
        <source>There is no save to verify yet.</source>
        <translation>Non c’è ancora alcun salvataggio da verificare.</translation>
    </message>
    <message>
        <source>%1 of %2 saves are not intact.</source>
        <translation>Salvataggi non integri: %1 su %2.</translation>
    </message>
    <message>
        <source>The save is intact.</source>
        <translation>Il salvataggio è integro.</translation>
    </message>
    <message>
        <source>All %1 saves are intact.</source>
        <translation>Tutti i %1 salvataggi sono integri.</translation>
    </message>
    <message>
        <source>1 older save was not checked: it was made before Tolva recorded what a save holds.</source>
        <translation>1 salvataggio più vecchio non è stato controllato: è stato fatto prima che Tolva registrasse ciò che contiene un salvataggio.</translation>
    </message>
    <message>
        <source>%1 older saves were not checked: they were made before Tolva recorded what a save holds.</source>
        <translation>%1 salvataggi più vecchi non sono stati controllati: sono stati fatti prima che Tolva registrasse ciò che contiene un salvataggio.</translation>
    </message>
    <message>
        <source>%1 is running: its settings may be written over when it quits.</source>
        <translation>%1 è in esecuzione: le sue impostazioni potrebbero essere sovrascritte quando si chiude.</translation>
    </message>
    <message>
        <source>%1 changes files: add --yes to go ahead when not run from a terminal.</source>
        <translation>%1 modifica dei file: aggiungi --yes per procedere quando non si esegue da un terminale.</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>attenzione: %1</translation>
    </message>
    <message>
        <source>Nothing was done.</source>
        <translation>Non è stato fatto nulla.</translation>
    </message>
    <message>
        <source>Save the preferences of %1 (slot %2)?</source>
        <translation>Salvare le preferenze di %1 (slot %2)?</translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>Salvataggio</translation>
    </message>
    <message>
        <source>saved</source>
        <translation>salvato</translation>
    </message>
    <message>
        <source>Restore the preferences of %1 (slot %2) from the save of %3? They overwrite the current ones.</source>
        <translation>Ripristinare le preferenze di %1 (slot %2) dal salvataggio del %3? Sovrascrivono quelle attuali.</translation>
    </message>
    <message>
        <source>Restoring</source>
        <translation>Ripristino</translation>
    </message>
    <message>
        <source>restored</source>
        <translation>ripristinato</translation>
    </message>
    <message>
        <source>Delete the preferences of %1 (slot %2)? Undo can put them back.</source>
        <translation>Eliminare le preferenze di %1 (slot %2)? Il comando undo può rimetterle a posto.</translation>
    </message>
    <message>
        <source>Deleting</source>
        <translation>Eliminazione</translation>
    </message>
    <message>
        <source>deleted</source>
        <translation>eliminato</translation>
    </message>
    <message>
        <source>Slot %1 (%2) has no save to restore.</source>
        <translation>Lo slot %1 (%2) non ha alcun salvataggio da ripristinare.</translation>
    </message>
    <message>
        <source>There is nothing to undo.</source>
        <translation>Non c’è nulla da annullare.</translation>
    </message>
    <message>
        <source>Undo %1? What it changed is put back.</source>
        <translation>Annullare %1? Ciò che ha cambiato viene rimesso com’era.</translation>
    </message>
    <message>
        <source>Undoing</source>
        <translation>Annullamento</translation>
    </message>
    <message>
        <source>The slot lists no item.</source>
        <translation>Lo slot non elenca alcun elemento.</translation>
    </message>
    <message>
        <source>The item was %1.</source>
        <translation>L’elemento è stato %1.</translation>
    </message>
    <message>
        <source>The item was not %1.</source>
        <translation>L’elemento non è stato %1.</translation>
    </message>
    <message>
        <source>%1 of %2 items %3.</source>
        <translation>%1 su %2 elementi: %3.</translation>
    </message>
    <message>
        <source>There is no slot %1: slots go from 1 to %2.</source>
        <translation>Non esiste lo slot %1: gli slot vanno da 1 a %2.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is the application of slots %2: give the slot&apos;s number.</source>
        <translation>«%1» è l’applicazione degli slot %2: indica il numero dello slot.</translation>
    </message>
    <message>
        <source>No save is dated &quot;%1&quot;; &quot;tolva history SLOT&quot; shows the dates.</source>
        <translation>Nessun salvataggio ha la data «%1»; «tolva history SLOT» mostra le date.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is the date of %2 saves: %3. Give more of it.</source>
        <translation>«%1» è la data di %2 salvataggi: %3. Indicane una parte più lunga.</translation>
    </message>
    <message>
        <source>An item whose present version cannot be kept for undo is left as it is; --without-undo replaces or removes it anyway, for good.</source>
        <translation>Un elemento la cui versione attuale non può essere conservata per l’annullamento resta com’è; --without-undo lo sostituisce o lo rimuove comunque, per sempre.</translation>
    </message>
    <message>
        <source>restore, delete, undo: go on where what an item holds cannot be kept for undo (the data folder is full); such an item cannot be undone.</source>
        <translation>restore, delete, undo: procede anche dove il contenuto di un elemento non può essere conservato per l’annullamento (la cartella dei dati è piena); un tale elemento non si può annullare.</translation>
    </message>
    <message>
        <source>Without undo: what cannot be kept for undo is replaced or removed for good.</source>
        <translation>Senza annullamento: ciò che non può essere conservato per l’annullamento viene sostituito o rimosso per sempre.</translation>
    </message>
    <message>
        <source>What the failed items above hold could not be kept for undo, so they were left as they are. Make room in the data folder, or run the command again with --without-undo to go on without undo.</source>
        <translation>Il contenuto degli elementi non riusciti qui sopra non poteva essere conservato per l’annullamento, quindi sono stati lasciati come sono. Libera spazio nella cartella dei dati, oppure esegui di nuovo il comando con --without-undo per procedere senza annullamento.</translation>
    </message>
    <message>
        <source>Take the slot&apos;s application away; its saves stay in the data folder.</source>
        <translation>Togli allo slot la sua applicazione; i suoi salvataggi restano nella cartella dei dati.</translation>
    </message>
    <message>
        <source>SLOT is a slot&apos;s number (1-12), its name or its application&apos;s name.</source>
        <translation>SLOT è il numero di uno slot (1-12), il suo nome o il nome della sua applicazione.</translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;. Did you mean &quot;%2&quot;?</source>
        <translation>Comando sconosciuto «%1». Forse intendevi «%2»?</translation>
    </message>
    <message>
        <source>Show the log lines on a terminal too; without a terminal (a timer&apos;s journal) they are always written.</source>
        <translation>Mostra le righe del registro anche su un terminale; senza un terminale (il journal di un timer) vengono sempre scritte.</translation>
    </message>
    <message>
        <source>Unassigned</source>
        <translation>Non assegnato</translation>
    </message>
    <message>
        <source>Redo %1? What the undo put back is changed again.</source>
        <translation>Ripetere %1? Ciò che l’annullamento ha rimesso com’era viene cambiato di nuovo.</translation>
    </message>
    <message>
        <source>Redoing</source>
        <translation>Ripetizione</translation>
    </message>
    <message>
        <source>redone</source>
        <translation>ripetuto</translation>
    </message>
    <message>
        <source>undone</source>
        <translation>annullato</translation>
    </message>
    <message>
        <source>%1 redone.</source>
        <translation>Ripetuto: %1.</translation>
    </message>
    <message>
        <source>%1 undone.</source>
        <translation>Annullato: %1.</translation>
    </message>
    <message>
        <source>Slot %1 has no application to take away.</source>
        <translation>Lo slot %1 non ha alcuna applicazione da togliere.</translation>
    </message>
    <message>
        <source>Take %1 away from slot %2? The slot&apos;s name goes back to the default; its saves stay in the data folder.</source>
        <translation>Togliere %1 dallo slot %2? Il nome dello slot torna quello predefinito; i suoi salvataggi restano nella cartella dei dati.</translation>
    </message>
    <message>
        <source>Slot %1 has no application now; its saves stay in the data folder.</source>
        <translation>Lo slot %1 ora non ha un’applicazione; i suoi salvataggi restano nella cartella dei dati.</translation>
    </message>
    <message>
        <source>The change could not be written: %1</source>
        <translation>Non è stato possibile scrivere la modifica: %1</translation>
    </message>
    <message>
        <source>No slot is called &quot;%1&quot; or has an application of that name; &quot;tolva list&quot; shows the slots.</source>
        <translation>Nessuno slot si chiama «%1» né ha un’applicazione con quel nome; «tolva list» mostra gli slot.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; names slots %2: give the slot&apos;s number.</source>
        <translation>«%1» indica gli slot %2: indica il numero dello slot.</translation>
    </message>
    <message>
        <source>%1 item %2 of %3: %4</source>
        <translation>%1 elemento %2 di %3: %4</translation>
    </message>
    <message>
        <source>%1 item %2 of %3, %4 copied: %5</source>
        <translation>%1 elemento %2 di %3, %4 copiati: %5</translation>
    </message>
    <message>
        <source>1 of %1 saves is not intact.</source>
        <translation>1 salvataggio su %1 non è integro.</translation>
    </message>
    <message>
        <source>being checked</source>
        <translation>in verifica</translation>
    </message>
    <message>
        <source>checking</source>
        <translation>in verifica</translation>
    </message>
    <message>
        <source>1 file not yet checked after the save; the next save, restore or delete of the slot finishes the check</source>
        <translation>1 file non ancora verificato dopo il salvataggio; il prossimo salvataggio, ripristino o eliminazione dello slot completa la verifica</translation>
    </message>
    <message>
        <source>%1 files not yet checked after the save; the next save, restore or delete of the slot finishes the check</source>
        <translation>%1 file non ancora verificati dopo il salvataggio; il prossimo salvataggio, ripristino o eliminazione dello slot completa la verifica</translation>
    </message>
    <message>
        <source>There is no file at %1.</source>
        <translation>Non c’è alcun file in %1.</translation>
    </message>
    <message>
        <source>%1 is a folder: give an application&apos;s .desktop file.</source>
        <translation>%1 è una cartella: indica il file .desktop di un’applicazione.</translation>
    </message>
    <message>
        <source>%1 cannot be assigned: its path holds characters that Tolva cannot store.</source>
        <translation>%1 non può essere assegnato: il suo percorso contiene caratteri che Tolva non può conservare.</translation>
    </message>
    <message>
        <source>No installed application has the id &quot;%1&quot;: give a desktop entry id, as org.gnome.TextEditor, or the path of a .desktop file.</source>
        <translation>Nessuna applicazione installata ha l’id &quot;%1&quot;: indica l’id di una voce desktop, come org.gnome.TextEditor, o il percorso di un file .desktop.</translation>
    </message>
    <message>
        <source>No installed application has the id &quot;%1&quot;. Those that match it: %2.</source>
        <translation>Nessuna applicazione installata ha l’id &quot;%1&quot;. Quelle che gli corrispondono: %2.</translation>
    </message>
    <message>
        <source>Give the slot an application; its list starts empty.</source>
        <translation>Dà un’applicazione allo slot; il suo elenco parte vuoto.</translation>
    </message>
    <message>
        <source>APPLICATION is an installed application&apos;s desktop entry id, as org.gnome.TextEditor, or the path of its .desktop file (or of any other file). The slot keeps its name and its saves.</source>
        <translation>APPLICATION è l’id della voce desktop di un’applicazione installata, come org.gnome.TextEditor, o il percorso del suo file .desktop (o di qualsiasi altro file). Lo slot conserva il suo nome e i suoi salvataggi.</translation>
    </message>
    <message>
        <source>%1 needs an application: a desktop entry id or a file&apos;s path.</source>
        <translation>%1 richiede un’applicazione: l’id di una voce desktop o il percorso di un file.</translation>
    </message>
    <message>
        <source>Add settings files and folders to the slot&apos;s list.</source>
        <translation>Aggiunge file e cartelle di impostazioni all’elenco dello slot.</translation>
    </message>
    <message>
        <source>A relative PATH is taken from the current folder. A path with nothing there, or one a slot cannot hold (the home folder, the backups), is refused; one listed already stays once.</source>
        <translation>Un PATH relativo parte dalla cartella corrente. Un percorso dove non c’è nulla, o che uno slot non può contenere (la cartella home, i backup), è rifiutato; uno già in elenco resta una volta sola.</translation>
    </message>
    <message>
        <source>%1 needs the paths of the files and folders to add.</source>
        <translation>%1 richiede i percorsi dei file e delle cartelle da aggiungere.</translation>
    </message>
    <message>
        <source>Take items off the slot&apos;s list; the files themselves stay.</source>
        <translation>Toglie elementi dall’elenco dello slot; i file restano dove sono.</translation>
    </message>
    <message>
        <source>PATH is one of the slot&apos;s items as &quot;tolva list --json&quot; shows them; a relative PATH is taken from the current folder.</source>
        <translation>PATH è uno degli elementi dello slot come li mostra &quot;tolva list --json&quot;; un PATH relativo parte dalla cartella corrente.</translation>
    </message>
    <message>
        <source>%1 needs the paths of the items to take off the list.</source>
        <translation>%1 richiede i percorsi degli elementi da togliere dall’elenco.</translation>
    </message>
    <message>
        <source>Set the name shown under the slot&apos;s button.</source>
        <translation>Imposta il nome mostrato sotto il pulsante dello slot.</translation>
    </message>
    <message>
        <source>NAME is kept as it is given; it may not hold control characters. An empty NAME leaves the name empty, as an emptied name field does.</source>
        <translation>NAME è conservato come viene dato; non può contenere caratteri di controllo. Un NAME vuoto lascia il nome vuoto, come un campo del nome svuotato.</translation>
    </message>
    <message>
        <source>%1 needs the slot&apos;s new name.</source>
        <translation>%1 richiede il nuovo nome dello slot.</translation>
    </message>
    <message>
        <source>Write the slots&apos; latest saves (every slot with an application when none is named) into FILE, for another machine or home.</source>
        <translation>Scrive gli ultimi salvataggi degli slot (di ogni slot con un’applicazione, se non se ne nomina nessuno) in FILE, per un altro computer o un’altra home.</translation>
    </message>
    <message>
        <source>FILE is made anew (a file there already is never written over): a tar archive compressed with zstd, which &quot;tar --zstd -xf&quot; opens. Items in the home folder are named relative to it.</source>
        <translation>FILE viene creato da zero (un file già presente non viene mai sovrascritto): un archivio tar compresso con zstd, che &quot;tar --zstd -xf&quot; apre. Gli elementi nella cartella home sono nominati relativamente a essa.</translation>
    </message>
    <message>
        <source>%1 needs a file.</source>
        <translation>%1 richiede un file.</translation>
    </message>
    <message>
        <source>Show where an export&apos;s slots land here, then make its saves saves of those slots. No live file is changed: restore afterwards.</source>
        <translation>Mostra dove arrivano qui gli slot di un’esportazione, poi ne fa salvataggi di quegli slot. Nessun file in uso viene cambiato: ripristina dopo.</translation>
    </message>
    <message>
        <source>Paths under the exporting home are taken under this one, and text files naming that home are rewritten to name this one (--keep-paths leaves them). Every file is checked against its save&apos;s record; a save that is damaged or incomplete is left out whole.</source>
        <translation>I percorsi sotto la home di chi ha esportato vengono presi sotto questa, e i file di testo che nominano quella home vengono riscritti per nominare questa (--keep-paths li lascia). Ogni file è verificato rispetto al registro del suo salvataggio; un salvataggio danneggiato o incompleto viene lasciato fuori per intero.</translation>
    </message>
    <message>
        <source>It asks before it empties a list that holds items; --yes goes ahead without asking, and is needed then when not run from a terminal.</source>
        <translation>Chiede conferma prima di svuotare un elenco che contiene elementi; --yes procede senza chiedere, ed è allora necessario quando non si è in un terminale.</translation>
    </message>
    <message>
        <source>export: every kept save, not only the latest.</source>
        <translation>export: ogni salvataggio conservato, non solo l’ultimo.</translation>
    </message>
    <message>
        <source>export: encrypt the file with a passphrase, asked on the terminal.</source>
        <translation>export: cifra il file con una passphrase, chiesta nel terminale.</translation>
    </message>
    <message>
        <source>export, import: the passphrase F holds (its first line); never give a passphrase as an argument.</source>
        <translation>export, import: la passphrase contenuta in F (la sua prima riga); non dare mai una passphrase come argomento.</translation>
    </message>
    <message>
        <source>import: check the file and show where it lands; write nothing.</source>
        <translation>import: verifica il file e mostra dove arriva; non scrive nulla.</translation>
    </message>
    <message>
        <source>import: leave the exporting home&apos;s path in files as it is.</source>
        <translation>import: lascia com’è nei file il percorso della home di chi ha esportato.</translation>
    </message>
    <message>
        <source>--passphrase-file needs a file.</source>
        <translation>--passphrase-file richiede un file.</translation>
    </message>
    <message>
        <source>Slot %1 has no application yet. Give it one with &quot;tolva assign %1 APPLICATION&quot;, or in the window&apos;s Configure tab: click the slot and choose its application.</source>
        <translation>Lo slot %1 non ha ancora un’applicazione. Dagliene una con &quot;tolva assign %1 APPLICATION&quot;, o nella scheda Configura della finestra: fai clic sullo slot e scegli la sua applicazione.</translation>
    </message>
    <message>
        <source>Slot %1 (%2) lists no item now.</source>
        <translation>Lo slot %1 (%2) ora non elenca alcun elemento.</translation>
    </message>
    <message>
        <source>Slot %1 (%2) lists 1 item now.</source>
        <translation>Lo slot %1 (%2) ora elenca 1 elemento.</translation>
    </message>
    <message>
        <source>Slot %1 (%2) lists %3 items now.</source>
        <translation>Lo slot %1 (%2) ora elenca %3 elementi.</translation>
    </message>
    <message>
        <source>refused</source>
        <translation>rifiutato</translation>
    </message>
    <message>
        <source>Assign %1 to slot %2 again? Its list is emptied, as for a new application; its saves stay in the data folder.</source>
        <translation>Assegnare di nuovo %1 allo slot %2? Il suo elenco viene svuotato, come per una nuova applicazione; i suoi salvataggi restano nella cartella dei dati.</translation>
    </message>
    <message>
        <source>Assign %1 to slot %2 in place of %3? The slot&apos;s list is emptied; its saves stay in the data folder.</source>
        <translation>Assegnare %1 allo slot %2 al posto di %3? L’elenco dello slot viene svuotato; i suoi salvataggi restano nella cartella dei dati.</translation>
    </message>
    <message>
        <source>Slot %1 has %2 now, with an empty list: add its settings files and folders with &quot;tolva add %1 PATH...&quot;.</source>
        <translation>Lo slot %1 ora ha %2, con un elenco vuoto: aggiungi i suoi file e le sue cartelle di impostazioni con &quot;tolva add %1 PATH...&quot;.</translation>
    </message>
    <message>
        <source>its path holds characters that Tolva cannot store</source>
        <translation>il suo percorso contiene caratteri che Tolva non può conservare</translation>
    </message>
    <message>
        <source>there is nothing at this path</source>
        <translation>non c’è nulla in questo percorso</translation>
    </message>
    <message>
        <source>listed already</source>
        <translation>già in elenco</translation>
    </message>
    <message>
        <source>not listed</source>
        <translation>non in elenco</translation>
    </message>
    <message>
        <source>Slot names cannot hold control characters. The name stays as it was.</source>
        <translation>I nomi degli slot non possono contenere caratteri di controllo. Il nome resta com’era.</translation>
    </message>
    <message>
        <source>The name holds bytes that are not text in this system&apos;s encoding. The name stays as it was.</source>
        <translation>Il nome contiene byte che non sono testo nella codifica di questo sistema. Il nome resta com’era.</translation>
    </message>
    <message>
        <source>Slot %1 is called &quot;%2&quot; now.</source>
        <translation>Lo slot %1 ora si chiama &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>No passphrase was given.</source>
        <translation>Non è stata data alcuna passphrase.</translation>
    </message>
    <message>
        <source>Type the passphrase again: </source>
        <translation>Digita di nuovo la passphrase: </translation>
    </message>
    <message>
        <source>The two passphrases differ.</source>
        <translation>Le due passphrase sono diverse.</translation>
    </message>
    <message>
        <source>From %1 (user %2, home %3), exported %4:</source>
        <translation>Da %1 (utente %2, home %3), esportato il %4:</translation>
    </message>
    <message>
        <source>  %1 (%2): 1 save, %3</source>
        <translation>  %1 (%2): 1 salvataggio, %3</translation>
    </message>
    <message numerus="yes">
        <source>  %1 (%2): %n saves, %3</source>
        <translation>
            <numerusform>  %1 (%2): %n salvataggio, %3</numerusform>
            <numerusform>  %1 (%2): %n salvataggi, %3</numerusform>
        </translation>
    </message>
    <message>
        <source>not imported: %1</source>
        <translation>non importato: %1</translation>
    </message>
    <message>
        <source>slot %1, which gets the application</source>
        <translation>slot %1, che riceve l’applicazione</translation>
    </message>
    <message>
        <source>slot %1, which holds it already</source>
        <translation>slot %1, che la contiene già</translation>
    </message>
    <message>
        <source>      %1: left out, %2</source>
        <translation>      %1: lasciato fuori, %2</translation>
    </message>
    <message>
        <source>      %1 (outside the home: the same path here)</source>
        <translation>      %1 (fuori dalla home: lo stesso percorso qui)</translation>
    </message>
    <message>
        <source>The file is encrypted: give --passphrase-file F when not on a terminal.</source>
        <translation>Il file è cifrato: indica --passphrase-file F quando non si è in un terminale.</translation>
    </message>
    <message>
        <source>Passphrase of %1: </source>
        <translation>Passphrase di %1: </translation>
    </message>
    <message>
        <source>Nothing was imported: %1</source>
        <translation>Non è stato importato nulla: %1</translation>
    </message>
    <message>
        <source>Checking the file…</source>
        <translation>Verifica del file…</translation>
    </message>
    <message>
        <source>Import these saves? No live file is changed: restore them afterwards.</source>
        <translation>Importare questi salvataggi? Nessun file in uso viene cambiato: ripristinali dopo.</translation>
    </message>
    <message>
        <source>Importing…</source>
        <translation>Importazione…</translation>
    </message>
    <message>
        <source>The slots&apos; list could not be written: %1</source>
        <translation>Non è stato possibile scrivere l’elenco degli slot: %1</translation>
    </message>
    <message>
        <source>rewritten     %1 (the old home&apos;s path made this one&apos;s)</source>
        <translation>riscritto     %1 (il percorso della vecchia home reso quello di questa)</translation>
    </message>
    <message>
        <source>left out      %1: %2</source>
        <translation>lasciato fuori %1: %2</translation>
    </message>
    <message>
        <source>not imported  %1: %2</source>
        <translation>non importato %1: %2</translation>
    </message>
    <message>
        <source>1 save imported. Restore its slot to put its settings in place; undo can take that back.</source>
        <translation>1 salvataggio importato. Ripristina il suo slot per mettere a posto le sue impostazioni; annulla può tornare indietro.</translation>
    </message>
    <message numerus="yes">
        <source>%n saves imported. Restore a slot to put its settings in place; undo can take that back.</source>
        <translation>
            <numerusform>%n salvataggio importato. Ripristina uno slot per mettere a posto le sue impostazioni; annulla può tornare indietro.</numerusform>
            <numerusform>%n salvataggi importati. Ripristina uno slot per mettere a posto le sue impostazioni; annulla può tornare indietro.</numerusform>
        </translation>
    </message>
    <message>
        <source>1 save would be imported; nothing was written.</source>
        <translation>Verrebbe importato 1 salvataggio; non è stato scritto nulla.</translation>
    </message>
    <message numerus="yes">
        <source>%n saves would be imported; nothing was written.</source>
        <translation>
            <numerusform>Verrebbe importato %n salvataggio; non è stato scritto nulla.</numerusform>
            <numerusform>Verrebbero importati %n salvataggi; non è stato scritto nulla.</numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing was imported.</source>
        <translation>Non è stato importato nulla.</translation>
    </message>
    <message>
        <source>No slot has an application yet: there is nothing to export.</source>
        <translation>Nessuno slot ha ancora un’applicazione: non c’è nulla da esportare.</translation>
    </message>
    <message>
        <source>Slot %1 has no application: there is nothing to export from it.</source>
        <translation>Lo slot %1 non ha un’applicazione: non c’è nulla da esportare.</translation>
    </message>
    <message>
        <source>--encrypt asks for the passphrase on a terminal; without one, give --passphrase-file F.</source>
        <translation>--encrypt chiede la passphrase in un terminale; senza terminale, indica --passphrase-file F.</translation>
    </message>
    <message>
        <source>Passphrase for the export: </source>
        <translation>Passphrase per l’esportazione: </translation>
    </message>
    <message>
        <source>Exporting…</source>
        <translation>Esportazione…</translation>
    </message>
    <message>
        <source>Nothing was exported: %1</source>
        <translation>Non è stato esportato nulla: %1</translation>
    </message>
    <message>
        <source>%1 has no save yet: only its list of items is exported.</source>
        <translation>%1 non ha ancora un salvataggio: viene esportato solo il suo elenco di elementi.</translation>
    </message>
    <message>
        <source>Exported 1 slot, with %1 of saved files, to %2.</source>
        <translation>Esportato 1 slot, con %1 di file salvati, in %2.</translation>
    </message>
    <message numerus="yes">
        <source>Exported %n slots, with %1 of saved files, to %2.</source>
        <translation>
            <numerusform>Esportato %n slot, con %1 di file salvati, in %2.</numerusform>
            <numerusform>Esportati %n slot, con %1 di file salvati, in %2.</numerusform>
        </translation>
    </message>
    <message>
        <source>here already  %1</source>
        <translation>già qui       %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Tolva</source>
        <translation>Tolva</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Salva</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Ripristina</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Elimina</translation>
    </message>
    <message>
        <source>&amp;Configure</source>
        <translation>&amp;Configura</translation>
    </message>
    <message>
        <source>&amp;Tolva</source>
        <translation>&amp;Tolva</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>M&amp;odifica</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;iuto</translation>
    </message>
    <message>
        <source>Settings files and folders</source>
        <translation>File e cartelle delle impostazioni</translation>
    </message>
    <message>
        <source>Select Preferences files and folders for ...</source>
        <translation>Scegli i file e le cartelle delle preferenze di ...</translation>
    </message>
    <message>
        <source>Add settings files and folders</source>
        <translation>Aggiungi file e cartelle delle impostazioni</translation>
    </message>
    <message>
        <source>&amp;Add…</source>
        <translation>&amp;Aggiungi…</translation>
    </message>
    <message>
        <source>Remove selected item</source>
        <translation>Rimuovi gli elementi selezionati</translation>
    </message>
    <message>
        <source>Re&amp;move</source>
        <translation>Rimuo&amp;vi</translation>
    </message>
    <message>
        <source>Restore a slot&apos;s preferences from one of its earlier saves</source>
        <translation>Ripristina le preferenze di uno slot da uno dei suoi salvataggi precedenti</translation>
    </message>
    <message>
        <source>Check every save against the record of what it holds</source>
        <translation>Controlla ogni salvataggio con il registro di ciò che contiene</translation>
    </message>
    <message>
        <source>Choose how many saves each slot keeps</source>
        <translation>Scegli quanti salvataggi tiene ogni slot</translation>
    </message>
    <message>
        <source>&amp;About Tolva</source>
        <translation>&amp;Informazioni su Tolva</translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation>Informazioni su &amp;Qt</translation>
    </message>
    <message>
        <source>See what changed in the current slot&apos;s items since its latest save</source>
        <translation>Vedi cosa è cambiato negli elementi dello slot attuale dall’ultimo salvataggio</translation>
    </message>
    <message>
        <source>Reset &amp;All Buttons…</source>
        <translation>&amp;Azzera tutti i pulsanti…</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Annulla</translation>
    </message>
    <message>
        <source>Re&amp;do</source>
        <translation>Ri&amp;peti</translation>
    </message>
    <message>
        <source>&amp;Compare with Backup…</source>
        <translation>&amp;Confronta con il backup…</translation>
    </message>
    <message>
        <source>&amp;Restore an Earlier Save…</source>
        <translation>&amp;Ripristina un salvataggio precedente…</translation>
    </message>
    <message>
        <source>&amp;Verify Backups</source>
        <translation>&amp;Verifica i backup</translation>
    </message>
    <message>
        <source>&amp;Keep Earlier Saves…</source>
        <translation>&amp;Salvataggi precedenti da tenere…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Esci</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Export Slots…</source>
        <translation>&amp;Esporta slot…</translation>
    </message>
    <message>
        <source>Write slots and their saves into one file, for another machine or home</source>
        <translation>Scrive gli slot e i loro salvataggi in un file, per un altro computer o un’altra home</translation>
    </message>
    <message>
        <source>&amp;Import…</source>
        <translation>&amp;Importa…</translation>
    </message>
    <message>
        <source>Make saves of slots here from a file exported on another machine or home</source>
        <translation>Crea salvataggi degli slot qui da un file esportato su un altro computer o da un’altra home</translation>
    </message>
</context>
<context>
    <name>tolva::AboutTolva</name>
    <message>
        <source>About Tolva</source>
        <translation>Informazioni su Tolva</translation>
    </message>
    <message>
        <source>Keeps copies of other applications&apos; settings in twelve slots: save them, restore them, delete them, and undo.</source>
        <translation>Tiene copie delle impostazioni di altre applicazioni in dodici slot: salvale, ripristinale, eliminale e annulla.</translation>
    </message>
    <message>
        <source>Released under the MIT licence.</source>
        <translation>Distribuito con licenza MIT.</translation>
    </message>
    <message>
        <source>Copyright © 2026 The Tolva developers</source>
        <translation>Copyright © 2026 Gli sviluppatori di Tolva</translation>
    </message>
</context>
<context>
    <name>tolva::Application</name>
    <message>
        <source>Tolva is already running</source>
        <translation>Tolva è già in esecuzione</translation>
    </message>
    <message>
        <source>Another Tolva is using the settings in &quot;%1&quot;. Switch to it, or quit it before starting Tolva again.</source>
        <translation>Un altro Tolva sta usando le impostazioni in «%1». Passa a quello, oppure chiudilo prima di avviare di nuovo Tolva.</translation>
    </message>
    <message>
        <source>Tolva cannot lock its data folder: %1.

Remove it and start Tolva again.</source>
        <translation>Tolva non può bloccare la sua cartella dei dati: %1.

Rimuovilo e avvia di nuovo Tolva.</translation>
    </message>
    <message>
        <source>Tolva cannot start</source>
        <translation>Tolva non può partire</translation>
    </message>
    <message>
        <source>Tolva keeps its settings and backups in a folder it could not make:
%1

Start it with --data-dir and a folder you can write to.</source>
        <translation>Tolva tiene impostazioni e backup in una cartella che non è riuscito a creare:
%1

Avvialo con --data-dir e una cartella in cui puoi scrivere.</translation>
    </message>
</context>
<context>
    <name>tolva::ApplicationChooser</name>
    <message>
        <source>&amp;Search:</source>
        <translation>&amp;Cerca:</translation>
    </message>
    <message>
        <source>Search applications</source>
        <translation>Cerca applicazioni</translation>
    </message>
    <message>
        <source>Narrows the list to the applications whose name, description or keywords hold the text. Down Arrow moves into the list.</source>
        <translation>Restringe l’elenco alle applicazioni il cui nome, descrizione o parole chiave contengono il testo. La freccia giù porta nell’elenco.</translation>
    </message>
    <message>
        <source>Name, description or keyword</source>
        <translation>Nome, descrizione o parola chiave</translation>
    </message>
    <message>
        <source>Installed applications</source>
        <translation>Applicazioni installate</translation>
    </message>
    <message>
        <source>Other…</source>
        <translation>Altro…</translation>
    </message>
    <message>
        <source>Choose another application file</source>
        <translation>Scegli un altro file di applicazione</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Scegli</translation>
    </message>
</context>
<context>
    <name>tolva::CleanupNotice</name>
    <message>
        <source>Not everything was cleaned up</source>
        <translation>Non tutto è stato ripulito</translation>
    </message>
    <message>
        <source>The restore went through, but what it replaced could not all be removed. What is left is listed below; you may remove it yourself.</source>
        <translation>Il ripristino è riuscito, ma non è stato possibile rimuovere tutto ciò che ha sostituito. Ciò che resta è elencato qui sotto; puoi rimuoverlo tu.</translation>
    </message>
    <message>
        <source>A save could not be fully checked</source>
        <translation>Un salvataggio non si è potuto verificare del tutto</translation>
    </message>
    <message>
        <source>The save went through, but Tolva could not read back every copy it made to record what it holds. The files listed below are not called intact and are not restored from this save; save again to make a new, checked save.</source>
        <translation>Il salvataggio è riuscito, ma Tolva non ha potuto rileggere ogni copia fatta per registrarne il contenuto. I file elencati sotto non sono considerati integri e non vengono ripristinati da questo salvataggio; salva di nuovo per fare un salvataggio nuovo e verificato.</translation>
    </message>
</context>
<context>
    <name>tolva::CompareWindow</name>
    <message>
        <source>Added since the save: the save holds nothing to compare it with, nor to put back.</source>
        <translation>Aggiunto dopo il salvataggio: il salvataggio non contiene nulla con cui confrontarlo, né da rimettere a posto.</translation>
    </message>
    <message>
        <source>Not there now: Restore This Item puts back the saved version.</source>
        <translation>Ora non c’è: Ripristina questo elemento rimette a posto la versione salvata.</translation>
    </message>
    <message>
        <source>Not a file on both sides: there is no text to compare.</source>
        <translation>Non è un file da entrambe le parti: non c’è testo da confrontare.</translation>
    </message>
    <message>
        <source>No diff to show: %1.</source>
        <translation>Nessuna differenza da mostrare: %1.</translation>
    </message>
    <message>
        <source>Compare with Backup</source>
        <translation>Confronta con il backup</translation>
    </message>
    <message>
        <source>Check &amp;Contents Too</source>
        <translation>Controlla anche il &amp;contenuto</translation>
    </message>
    <message>
        <source>Reads every file and checks it against the save&apos;s record, so that a change that kept the size and time is found too. Slower.</source>
        <translation>Legge ogni file e lo controlla con il registro del salvataggio, così si trova anche una modifica che ha lasciato uguali dimensione e data. Più lento.</translation>
    </message>
    <message>
        <source>Differences since the save</source>
        <translation>Differenze dal salvataggio</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Modifica</translation>
    </message>
    <message>
        <source>What Changed</source>
        <translation>Cosa è cambiato</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Percorso</translation>
    </message>
    <message>
        <source>Unified diff of the selected file</source>
        <translation>Differenze unificate del file selezionato</translation>
    </message>
    <message>
        <source>Select a changed text file to see its lines as saved and as they are now.</source>
        <translation>Seleziona un file di testo modificato per vederne le righe come sono state salvate e come sono ora.</translation>
    </message>
    <message>
        <source>&amp;Restore This Item</source>
        <translation>&amp;Ripristina questo elemento</translation>
    </message>
    <message>
        <source>Restore This Item</source>
        <translation>Ripristina questo elemento</translation>
    </message>
    <message>
        <source>Comparing %1 with its latest save…</source>
        <translation>Confronto di %1 con il suo ultimo salvataggio…</translation>
    </message>
    <message>
        <source>Comparing…</source>
        <translation>Confronto in corso…</translation>
    </message>
    <message>
        <source>the latest save</source>
        <translation>l’ultimo salvataggio</translation>
    </message>
    <message>
        <source>%1: its settings now, compared with %2</source>
        <translation>%1: le sue impostazioni di ora, confrontate con %2</translation>
    </message>
    <message>
        <source>This slot has never been saved.</source>
        <translation>Questo slot non è mai stato salvato.</translation>
    </message>
    <message>
        <source>No differences since %1.</source>
        <translation>Nessuna differenza rispetto a %1.</translation>
    </message>
    <message>
        <source>Not everything could be read: %1: %2</source>
        <translation>Non è stato possibile leggere tutto: %1: %2</translation>
    </message>
    <message numerus="yes">
        <source> (and %n more)</source>
        <translation>
            <numerusform> (e un altro)</numerusform>
            <numerusform> (e altri %n)</numerusform>
        </translation>
    </message>
    <message>
        <source>Comparing the file&apos;s lines…</source>
        <translation>Confronto delle righe del file…</translation>
    </message>
    <message>
        <source>Added since the save: the save holds nothing to put back.</source>
        <translation>Aggiunto dopo il salvataggio: il salvataggio non contiene nulla da rimettere a posto.</translation>
    </message>
    <message>
        <source>Puts back the saved version of the selected file or folder alone.</source>
        <translation>Rimette a posto la versione salvata del solo file o cartella selezionati.</translation>
    </message>
    <message>
        <source>Are you sure to RESTORE %1 from %2 ?</source>
        <translation>Vuoi davvero RIPRISTINARE %1 da %2?</translation>
    </message>
    <message>
        <source>Please close the application, if it&apos;s currently open.
%1
%2
Edit › Undo puts it back.</source>
        <translation>Chiudi l’applicazione, se è aperta.
%1
%2
Modifica › Annulla la rimette com’era.</translation>
    </message>
    <message>
        <source>The saved folder, with all it held then, replaces what is there now:</source>
        <translation>La cartella salvata, con tutto ciò che conteneva allora, sostituisce quella che c’è ora:</translation>
    </message>
    <message>
        <source>The saved version replaces what is there now:</source>
        <translation>La versione salvata sostituisce quella che c’è ora:</translation>
    </message>
    <message>
        <source>RESTORE</source>
        <translation>RIPRISTINA</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Restoring preferences…</source>
        <translation>Ripristino delle preferenze…</translation>
    </message>
    <message>
        <source>Preferences restored.</source>
        <translation>Preferenze ripristinate.</translation>
    </message>
    <message>
        <source>the save of %1</source>
        <translation>il salvataggio del %1</translation>
    </message>
</context>
<context>
    <name>tolva::Completion</name>
    <message numerus="yes">
        <source>restored</source>
        <translation>
            <numerusform>ripristinato</numerusform>
            <numerusform>ripristinati</numerusform>
        </translation>
    </message>
    <message>
        <source>The item was %1.</source>
        <translation>L’elemento è stato %1.</translation>
    </message>
    <message numerus="yes">
        <source>All %1 items %2.</source>
        <translation>
            <numerusform>Tutti i %1 elementi sono stati %2.</numerusform>
            <numerusform>Tutti i %1 elementi sono stati %2.</numerusform>
        </translation>
    </message>
    <message>
        <source> Some special files inside it were left out; they are listed below.</source>
        <translation> Alcuni file speciali al suo interno sono stati tralasciati; sono elencati qui sotto.</translation>
    </message>
    <message>
        <source> Some special files inside them were left out; they are listed below.</source>
        <translation> Alcuni file speciali al loro interno sono stati tralasciati; sono elencati qui sotto.</translation>
    </message>
    <message>
        <source> See the notes below.</source>
        <translation> Vedi le note qui sotto.</translation>
    </message>
    <message>
        <source>The others are listed below, each with the reason, and so are special files left out of folders</source>
        <translation>Gli altri sono elencati qui sotto, ciascuno con il motivo, insieme ai file speciali tralasciati nelle cartelle</translation>
    </message>
    <message>
        <source>The others are listed below, each with the reason</source>
        <translation>Gli altri sono elencati qui sotto, ciascuno con il motivo</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2 items %3. %4.</source>
        <translation>
            <numerusform>%1 elemento su %2 è stato %3. %4.</numerusform>
            <numerusform>%1 elementi su %2 sono stati %3. %4.</numerusform>
        </translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Informazioni</translation>
    </message>
    <message numerus="yes">
        <source>put back</source>
        <translation>
            <numerusform>rimesso a posto</numerusform>
            <numerusform>rimessi a posto</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>saved</source>
        <translation>
            <numerusform>salvato</numerusform>
            <numerusform>salvati</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>deleted</source>
        <translation>
            <numerusform>eliminato</numerusform>
            <numerusform>eliminati</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>changed again</source>
        <translation>
            <numerusform>cambiato di nuovo</numerusform>
            <numerusform>cambiati di nuovo</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 could not be saved</source>
        <translation>Non è stato possibile salvare %1</translation>
    </message>
    <message numerus="yes">
        <source>%n of %2 items of %1 could not be saved</source>
        <translation>
            <numerusform>%n elemento su %2 di %1 non è stato salvato</numerusform>
            <numerusform>%n elementi su %2 di %1 non sono stati salvati</numerusform>
        </translation>
    </message>
    <message>
        <source>The preferences could not be saved</source>
        <translation>Non è stato possibile salvare le preferenze</translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 items could not be saved</source>
        <translation>
            <numerusform>%n elemento su %1 non è stato salvato</numerusform>
            <numerusform>%n elementi su %1 non sono stati salvati</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 could not be restored</source>
        <translation>Non è stato possibile ripristinare %1</translation>
    </message>
    <message numerus="yes">
        <source>%n of %2 items of %1 could not be restored</source>
        <translation>
            <numerusform>%n elemento su %2 di %1 non è stato ripristinato</numerusform>
            <numerusform>%n elementi su %2 di %1 non sono stati ripristinati</numerusform>
        </translation>
    </message>
    <message>
        <source>The preferences could not be restored</source>
        <translation>Non è stato possibile ripristinare le preferenze</translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 items could not be restored</source>
        <translation>
            <numerusform>%n elemento su %1 non è stato ripristinato</numerusform>
            <numerusform>%n elementi su %1 non sono stati ripristinati</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 could not be deleted</source>
        <translation>Non è stato possibile eliminare %1</translation>
    </message>
    <message numerus="yes">
        <source>%n of %2 items of %1 could not be deleted</source>
        <translation>
            <numerusform>%n elemento su %2 di %1 non è stato eliminato</numerusform>
            <numerusform>%n elementi su %2 di %1 non sono stati eliminati</numerusform>
        </translation>
    </message>
    <message>
        <source>The preferences could not be deleted</source>
        <translation>Non è stato possibile eliminare le preferenze</translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 items could not be deleted</source>
        <translation>
            <numerusform>%n elemento su %1 non è stato eliminato</numerusform>
            <numerusform>%n elementi su %1 non sono stati eliminati</numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing went through</source>
        <translation>Non è riuscito nulla</translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 items did not go through</source>
        <translation>
            <numerusform>%n elemento su %1 non è riuscito</numerusform>
            <numerusform>%n elementi su %1 non sono riusciti</numerusform>
        </translation>
    </message>
    <message>
        <source>It is listed below with the reason</source>
        <translation>È elencato qui sotto con il motivo</translation>
    </message>
    <message>
        <source>They are listed below, each with the reason</source>
        <translation>Sono elencati qui sotto, ciascuno con il motivo</translation>
    </message>
    <message numerus="yes">
        <source>%1 of 1 item %2. %3.</source>
        <translation>
            <numerusform>%1 elemento su 1 è stato %2. %3.</numerusform>
            <numerusform>%1 elementi su 1 sono stati %2. %3.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::Dialogs</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>tolva::DifferenceText</name>
    <message>
        <source>%1 bytes</source>
        <translation>%1 byte</translation>
    </message>
    <message>
        <source>size %1</source>
        <translation>dimensione %1</translation>
    </message>
    <message>
        <source>file, %1</source>
        <translation>file, %1</translation>
    </message>
    <message>
        <source>folder, 1 file</source>
        <translation>cartella, 1 file</translation>
    </message>
    <message numerus="yes">
        <source>folder, %1 files</source>
        <translation>
            <numerusform>cartella, %1 file</numerusform>
            <numerusform>cartella, %1 file</numerusform>
        </translation>
    </message>
    <message>
        <source>link to %1</source>
        <translation>collegamento a %1</translation>
    </message>
    <message>
        <source>Added</source>
        <translation>Aggiunto</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>Rimosso</translation>
    </message>
    <message>
        <source>Changed</source>
        <translation>Modificato</translation>
    </message>
    <message>
        <source>mode %1</source>
        <translation>permessi %1</translation>
    </message>
    <message>
        <source>owner %1</source>
        <translation>proprietario %1</translation>
    </message>
    <message>
        <source>time</source>
        <translation>data</translation>
    </message>
    <message>
        <source>content</source>
        <translation>contenuto</translation>
    </message>
    <message>
        <source>target %1</source>
        <translation>destinazione %1</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>modificato</translation>
    </message>
</context>
<context>
    <name>tolva::EntryType</name>
    <message>
        <source>file</source>
        <translation>file</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>cartella</translation>
    </message>
    <message>
        <source>link</source>
        <translation>collegamento</translation>
    </message>
    <message>
        <source>pipe</source>
        <translation>pipe</translation>
    </message>
    <message>
        <source>socket</source>
        <translation>socket</translation>
    </message>
    <message>
        <source>device</source>
        <translation>dispositivo</translation>
    </message>
</context>
<context>
    <name>tolva::ExportDialog</name>
    <message>
        <source>&amp;Encrypt with a passphrase</source>
        <translation>&amp;Cifra con una passphrase</translation>
    </message>
    <message>
        <source>Export Slots</source>
        <translation>Esporta slot</translation>
    </message>
    <message>
        <source>&amp;Slots to export, for another machine or home:</source>
        <translation>Sl&amp;ot da esportare, per un altro computer o un’altra home:</translation>
    </message>
    <message>
        <source>never saved</source>
        <translation>mai salvato</translation>
    </message>
    <message>
        <source>1 save</source>
        <translation>1 salvataggio</translation>
    </message>
    <message numerus="yes">
        <source>%n saves</source>
        <translation>
            <numerusform>%n salvataggio</numerusform>
            <numerusform>%n salvataggi</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 — slot %2, %3</source>
        <translation>%1 — slot %2, %3</translation>
    </message>
    <message>
        <source>Slots to export</source>
        <translation>Slot da esportare</translation>
    </message>
    <message>
        <source>Passphrase</source>
        <translation>Passphrase</translation>
    </message>
    <message>
        <source>Passphrase again</source>
        <translation>Passphrase di nuovo</translation>
    </message>
    <message>
        <source>&amp;Passphrase:</source>
        <translation>&amp;Passphrase:</translation>
    </message>
    <message>
        <source>&amp;Again:</source>
        <translation>&amp;Ripeti:</translation>
    </message>
    <message>
        <source>&amp;Choose…</source>
        <translation>Sce&amp;gli…</translation>
    </message>
    <message>
        <source>&amp;File:</source>
        <translation>&amp;File:</translation>
    </message>
    <message>
        <source>File to write</source>
        <translation>File da scrivere</translation>
    </message>
    <message>
        <source>Encrypted exports (*.tar.zst.enc)</source>
        <translation>Esportazioni cifrate (*.tar.zst.enc)</translation>
    </message>
    <message>
        <source>Exports (*.tar.zst)</source>
        <translation>Esportazioni (*.tar.zst)</translation>
    </message>
    <message>
        <source>Export to</source>
        <translation>Esporta in</translation>
    </message>
    <message>
        <source>Choose at least one slot.</source>
        <translation>Scegli almeno uno slot.</translation>
    </message>
    <message>
        <source>Choose the file to write.</source>
        <translation>Scegli il file da scrivere.</translation>
    </message>
    <message>
        <source>Type the passphrase twice.</source>
        <translation>Digita la passphrase due volte.</translation>
    </message>
    <message>
        <source>The two passphrases differ.</source>
        <translation>Le due passphrase sono diverse.</translation>
    </message>
    <message>
        <source>Every &amp;kept save, not only the latest</source>
        <translation>Ogni &amp;salvataggio conservato, non solo l’ultimo</translation>
    </message>
    <message>
        <source>E&amp;xport</source>
        <translation>&amp;Esporta</translation>
    </message>
</context>
<context>
    <name>tolva::HistoryCommands</name>
    <message>
        <source>Are you sure to UNDO %1 ?</source>
        <translation>Vuoi davvero ANNULLARE %1?</translation>
    </message>
    <message>
        <source>Please close the application, if it&apos;s currently open.
Press UNDO to put back what it changed.</source>
        <translation>Chiudi l’applicazione, se è aperta.
Premi ANNULLA per rimettere com’era ciò che ha cambiato.</translation>
    </message>
    <message>
        <source>UNDO</source>
        <translation>ANNULLA</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Undoing %1…</source>
        <translation>Annullamento in corso: %1…</translation>
    </message>
    <message>
        <source>%1 undone.</source>
        <translation>Annullato: %1.</translation>
    </message>
    <message>
        <source>Verifying backups…</source>
        <translation>Verifica dei backup…</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Informazioni</translation>
    </message>
    <message>
        <source>Some saves are not intact</source>
        <translation>Alcuni salvataggi non sono integri</translation>
    </message>
    <message>
        <source>Keep Earlier Saves</source>
        <translation>Salvataggi precedenti da tenere</translation>
    </message>
    <message>
        <source>Saves kept for each slot, the latest included
(as many restores and deletes can be undone):</source>
        <translation>Salvataggi tenuti per ogni slot, compreso l’ultimo
(altrettanti ripristini ed eliminazioni si possono annullare):</translation>
    </message>
    <message>
        <source>The number of saves to keep was not changed</source>
        <translation>Il numero di salvataggi da tenere non è stato cambiato</translation>
    </message>
    <message>
        <source>Are you sure to REDO %1 ?</source>
        <translation>Vuoi davvero RIPETERE %1?</translation>
    </message>
    <message>
        <source>Please close the application, if it&apos;s currently open.
Press REDO to make the change again that Undo took back.</source>
        <translation>Chiudi l’applicazione, se è aperta.
Premi RIPETI per rifare la modifica che Annulla ha tolto.</translation>
    </message>
    <message>
        <source>REDO</source>
        <translation>RIPETI</translation>
    </message>
    <message>
        <source>Redoing %1…</source>
        <translation>Ripetizione in corso: %1…</translation>
    </message>
    <message>
        <source>%1 redone.</source>
        <translation>Ripetuto: %1.</translation>
    </message>
</context>
<context>
    <name>tolva::ImportPreviewDialog</name>
    <message>
        <source>Left out: %1</source>
        <translation>Lasciato fuori: %1</translation>
    </message>
    <message>
        <source>The same path (outside the home)</source>
        <translation>Lo stesso percorso (fuori dalla home)</translation>
    </message>
    <message>
        <source>Import Slots</source>
        <translation>Importa slot</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>Machine:</source>
        <translation>Computer:</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Utente:</translation>
    </message>
    <message>
        <source>Home:</source>
        <translation>Home:</translation>
    </message>
    <message>
        <source>Exported:</source>
        <translation>Esportato:</translation>
    </message>
    <message>
        <source>&amp;Slots in the file, and where they land here:</source>
        <translation>&amp;Slot nel file, e dove arrivano qui:</translation>
    </message>
    <message>
        <source>Slots in the file</source>
        <translation>Slot nel file</translation>
    </message>
    <message>
        <source>Slot</source>
        <translation>Slot</translation>
    </message>
    <message>
        <source>Saves</source>
        <translation>Salvataggi</translation>
    </message>
    <message>
        <source>Latest save</source>
        <translation>Ultimo salvataggio</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Dimensione</translation>
    </message>
    <message>
        <source>Lands in</source>
        <translation>Arriva in</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>never saved</source>
        <translation>mai salvato</translation>
    </message>
    <message>
        <source>Files in the saves whose old home&apos;s path becomes this &amp;home&apos;s:</source>
        <translation>File nei salvataggi in cui il percorso della vecchia home diventa quello di questa &amp;home:</translation>
    </message>
    <message>
        <source>Files to be rewritten</source>
        <translation>File da riscrivere</translation>
    </message>
    <message>
        <source>What &amp;cannot be imported, and why:</source>
        <translation>Ciò che &amp;non si può importare, e perché:</translation>
    </message>
    <message>
        <source>What cannot be imported</source>
        <translation>Ciò che non si può importare</translation>
    </message>
    <message>
        <source>No live file is changed: once imported, restore a slot to put its settings in place.</source>
        <translation>Nessun file in uso viene cambiato: una volta importato, ripristina uno slot per mettere a posto le sue impostazioni.</translation>
    </message>
    <message>
        <source>Nothing in this file can be imported.</source>
        <translation>Nulla in questo file si può importare.</translation>
    </message>
    <message>
        <source>&amp;Import</source>
        <translation>&amp;Importa</translation>
    </message>
</context>
<context>
    <name>tolva::MainWindow</name>
    <message>
        <source>Some items were not added</source>
        <translation>Alcuni elementi non sono stati aggiunti</translation>
    </message>
    <message>
        <source>Their paths hold characters that Tolva cannot store:
%1</source>
        <translation>I loro percorsi contengono caratteri che Tolva non può memorizzare:
%1</translation>
    </message>
    <message>
        <source>Tolva cannot save its settings</source>
        <translation>Tolva non può salvare le sue impostazioni</translation>
    </message>
    <message>
        <source>SELECT APPLICATION ASSIGNED TO THE BUTTON</source>
        <translation>SCEGLI L’APPLICAZIONE ASSEGNATA AL PULSANTE</translation>
    </message>
    <message>
        <source>This application cannot be assigned</source>
        <translation>Questa applicazione non può essere assegnata</translation>
    </message>
    <message>
        <source>Its path holds characters that Tolva cannot store:
%1</source>
        <translation>Il suo percorso contiene caratteri che Tolva non può memorizzare:
%1</translation>
    </message>
    <message>
        <source>This name cannot be kept</source>
        <translation>Questo nome non può essere tenuto</translation>
    </message>
    <message>
        <source>Slot names cannot hold control characters. The name stays as it was.</source>
        <translation>I nomi degli slot non possono contenere caratteri di controllo. Il nome resta com’era.</translation>
    </message>
    <message>
        <source>SELECT PREFERENCES FILES &amp; FOLDERS</source>
        <translation>SCEGLI FILE E CARTELLE DELLE PREFERENZE</translation>
    </message>
    <message>
        <source>No slot has an application yet. To begin, open the Configure tab and click a slot to choose the application whose settings it keeps; then add its settings files and folders in the list on the left, and come back to this tab to save them.</source>
        <translation>Nessuno slot ha ancora un’applicazione. Per cominciare, apri la scheda Configura e fai clic su uno slot per scegliere l’applicazione di cui tiene le impostazioni; poi aggiungi i suoi file e cartelle delle impostazioni nell’elenco a sinistra, e torna in questa scheda per salvarli.</translation>
    </message>
    <message>
        <source>Select Preferences files and folders for ...</source>
        <translation>Scegli i file e le cartelle delle preferenze di ...</translation>
    </message>
    <message>
        <source>Compare with Backup…</source>
        <translation>Confronta con il backup…</translation>
    </message>
    <message>
        <source>Move Tolva.app to a folder you can write to.</source>
        <translation>Sposta Tolva.app in una cartella in cui puoi scrivere.</translation>
    </message>
    <message>
        <source>Start Tolva with --data-dir and a folder you can write to.</source>
        <translation>Avvia Tolva con --data-dir e una cartella in cui puoi scrivere.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be written. Slot assignments, names and lists changed now will be lost when Tolva quits, and no backup can be saved there.</source>
        <translation>Non si può scrivere nella cartella «%1». Le assegnazioni degli slot, i nomi e gli elenchi cambiati ora andranno persi alla chiusura di Tolva, e lì non si può salvare alcun backup.</translation>
    </message>
    <message>
        <source>Addition of 1 Item</source>
        <translation>Aggiunta di 1 elemento</translation>
    </message>
    <message>
        <source>Addition of %1 Items</source>
        <translation>Aggiunta di %1 elementi</translation>
    </message>
    <message>
        <source>Removal of 1 Item</source>
        <translation>Rimozione di 1 elemento</translation>
    </message>
    <message>
        <source>Removal of %1 Items</source>
        <translation>Rimozione di %1 elementi</translation>
    </message>
    <message>
        <source>Assignment of %1 to Slot %2</source>
        <translation>Assegnazione di %1 allo slot %2</translation>
    </message>
    <message>
        <source>Rename of Slot %1</source>
        <translation>Cambio di nome dello slot %1</translation>
    </message>
    <message>
        <source>Unassigned</source>
        <translation>Non assegnato</translation>
    </message>
    <message>
        <source>Clear Slot</source>
        <translation>Svuota lo slot</translation>
    </message>
    <message>
        <source>The slot forgets its application; its saves are kept</source>
        <translation>Lo slot dimentica la sua applicazione; i suoi salvataggi restano</translation>
    </message>
    <message>
        <source>Clearing of Slot %1</source>
        <translation>Svuotamento dello slot %1</translation>
    </message>
    <message>
        <source>&amp;Undo %1</source>
        <translation>&amp;Annulla %1</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Annulla</translation>
    </message>
    <message>
        <source>Re&amp;do %1</source>
        <translation>Ri&amp;peti %1</translation>
    </message>
    <message>
        <source>Re&amp;do</source>
        <translation>Ri&amp;peti</translation>
    </message>
</context>
<context>
    <name>tolva::Outcome</name>
    <message>
        <source>copied</source>
        <translation>copiato</translation>
    </message>
    <message>
        <source>restored</source>
        <translation>ripristinato</translation>
    </message>
    <message>
        <source>removed</source>
        <translation>rimosso</translation>
    </message>
    <message>
        <source>not there</source>
        <translation>non presente</translation>
    </message>
    <message>
        <source>no backup copy</source>
        <translation>nessuna copia di backup</translation>
    </message>
    <message>
        <source>refused</source>
        <translation>rifiutato</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>non riuscito</translation>
    </message>
    <message>
        <source>not saved</source>
        <translation>non salvato</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>tralasciato</translation>
    </message>
</context>
<context>
    <name>tolva::QtDialogs</name>
    <message>
        <source>%1
Item %2 of %3:
%4</source>
        <translation>%1
Elemento %2 di %3:
%4</translation>
    </message>
    <message>
        <source>%1
%2 of %3</source>
        <translation>%1
%2 di %3</translation>
    </message>
    <message>
        <source>Passphrase</source>
        <translation>Passphrase</translation>
    </message>
</context>
<context>
    <name>tolva::Reason</name>
    <message>
        <source>nothing to remove</source>
        <translation>niente da rimuovere</translation>
    </message>
    <message>
        <source>left out of the backup</source>
        <translation>escluso dal backup</translation>
    </message>
    <message>
        <source>it was not there before, and is not there now</source>
        <translation>non c’era prima, e non c’è ora</translation>
    </message>
    <message>
        <source>not an undo entry of this install folder</source>
        <translation>non è una voce di annullamento di questa cartella di installazione</translation>
    </message>
    <message>
        <source>not an absolute path</source>
        <translation>non è un percorso assoluto</translation>
    </message>
    <message>
        <source>holds a NUL character</source>
        <translation>contiene un carattere NUL</translation>
    </message>
    <message>
        <source>holds a &quot;.&quot; or &quot;..&quot; component</source>
        <translation>contiene un componente «.» o «..»</translation>
    </message>
    <message>
        <source>is the root folder</source>
        <translation>è la cartella radice</translation>
    </message>
    <message>
        <source>has the name a backup keeps its record of saved items under</source>
        <translation>ha il nome sotto cui un backup tiene il registro degli elementi salvati</translation>
    </message>
    <message>
        <source>is the home folder or holds it</source>
        <translation>è la cartella home o la contiene</translation>
    </message>
    <message>
        <source>lies inside the backup folder</source>
        <translation>si trova dentro la cartella dei backup</translation>
    </message>
    <message>
        <source>holds the backup folder</source>
        <translation>contiene la cartella dei backup</translation>
    </message>
    <message>
        <source>left as it is</source>
        <translation>lasciato com’è</translation>
    </message>
    <message>
        <source>its present version could not be kept for undo</source>
        <translation>non è stato possibile conservarne la versione attuale per l’annullamento</translation>
    </message>
    <message>
        <source>undo was given up</source>
        <translation>si è rinunciato all’annullamento</translation>
    </message>
    <message>
        <source>rolling back an interrupted undo</source>
        <translation>annullamento interrotto in corso di ripristino</translation>
    </message>
    <message>
        <source>the live item was left as it was</source>
        <translation>l’elemento attivo è stato lasciato com’era</translation>
    </message>
    <message>
        <source>it is not one of the slot&apos;s listed items, nor inside one</source>
        <translation>non è uno degli elementi elencati dello slot, né si trova in uno di essi</translation>
    </message>
    <message>
        <source>it is not one of the slot&apos;s listed items now, nor inside one</source>
        <translation>ora non è tra gli elementi elencati dello slot, né dentro uno di essi</translation>
    </message>
    <message>
        <source>it lies beyond %1, which is not a folder now</source>
        <translation>si trova oltre %1, che ora non è una cartella</translation>
    </message>
    <message>
        <source>it lies beyond %1, which the backup holds as a link</source>
        <translation>si trova oltre %1, che il backup tiene come collegamento</translation>
    </message>
    <message>
        <source>the slot key &quot;%1&quot; is too short to name a backup folder</source>
        <translation>la chiave dello slot &quot;%1&quot; è troppo corta per dare il nome a una cartella di backup</translation>
    </message>
    <message>
        <source>the backup folder name &quot;%1&quot; would not name a folder of its own</source>
        <translation>il nome di cartella di backup &quot;%1&quot; non indicherebbe una cartella propria</translation>
    </message>
    <message>
        <source>the backup folder name &quot;%1&quot; holds a &quot;/&quot;</source>
        <translation>il nome di cartella di backup &quot;%1&quot; contiene una &quot;/&quot;</translation>
    </message>
    <message>
        <source>the backup folder name &quot;%1&quot; is reserved for temporary copies</source>
        <translation>il nome di cartella di backup &quot;%1&quot; è riservato alle copie temporanee</translation>
    </message>
    <message>
        <source>the backup folder name &quot;%1&quot; is reserved for earlier saves</source>
        <translation>il nome di cartella di backup &quot;%1&quot; è riservato ai salvataggi precedenti</translation>
    </message>
    <message>
        <source>another file system is mounted at %1; a restore would take it away with the folder</source>
        <translation>un altro file system è montato in %1; un ripristino lo porterebbe via con la cartella</translation>
    </message>
    <message>
        <source>%1 is marked immutable (chattr +i), so the version it belongs to could never be removed</source>
        <translation>%1 è segnato come immutabile (chattr +i), quindi la versione a cui appartiene non potrebbe mai essere rimossa</translation>
    </message>
    <message>
        <source>%1 is marked append-only (chattr +a), so the version it belongs to could never be removed</source>
        <translation>%1 è segnato come solo-aggiunta (chattr +a), quindi la versione a cui appartiene non potrebbe mai essere rimossa</translation>
    </message>
    <message>
        <source>no backup copy was saved</source>
        <translation>non è stata salvata alcuna copia di backup</translation>
    </message>
    <message>
        <source>the last save did not hold it, only items inside it</source>
        <translation>l’ultimo salvataggio non lo conteneva, solo elementi al suo interno</translation>
    </message>
    <message>
        <source>its earlier version was not kept</source>
        <translation>la sua versione precedente non è stata tenuta</translation>
    </message>
    <message>
        <source>the backup holds a link to %1, not %1&apos;s content</source>
        <translation>il backup tiene un collegamento a %1, non il contenuto di %1</translation>
    </message>
    <message>
        <source>no slot has this entry&apos;s backup folder now</source>
        <translation>nessuno slot ha ora la cartella di backup di questa voce</translation>
    </message>
    <message>
        <source>the backup&apos;s record of saved items cannot be read: %1</source>
        <translation>il registro degli elementi salvati del backup non si può leggere: %1</translation>
    </message>
    <message>
        <source>the backup folder %1 cannot be written: %2</source>
        <translation>nella cartella di backup %1 non si può scrivere: %2</translation>
    </message>
    <message>
        <source>everything on its own file system was removed, but not %1</source>
        <translation>tutto ciò che sta sul suo file system è stato rimosso, ma non %1</translation>
    </message>
    <message>
        <source>its backup copy is damaged (%1)</source>
        <translation>la sua copia di backup è danneggiata (%1)</translation>
    </message>
    <message>
        <source>replacing the live item: %1</source>
        <translation>sostituendo l’elemento attivo: %1</translation>
    </message>
    <message>
        <source>the backup copy is not a file, folder or link</source>
        <translation>la copia di backup non è un file, una cartella o un collegamento</translation>
    </message>
    <message>
        <source>the earlier backup was kept because another item could not be copied</source>
        <translation>il backup precedente è stato tenuto perché un altro elemento non si è potuto copiare</translation>
    </message>
    <message>
        <source>the earlier backup was kept because the record of what this backup holds could not be written: %1</source>
        <translation>il backup precedente è stato tenuto perché non si è potuto scrivere il registro di ciò che questo backup contiene: %1</translation>
    </message>
    <message>
        <source>the new backup could not replace the earlier one: %1</source>
        <translation>il nuovo backup non ha potuto sostituire quello precedente: %1</translation>
    </message>
</context>
<context>
    <name>tolva::ReportDialog</name>
    <message>
        <source>Items that did not go through</source>
        <translation>Elementi non riusciti</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copia</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Attenzione</translation>
    </message>
</context>
<context>
    <name>tolva::RunningGuard</name>
    <message>
        <source>%1 is running.</source>
        <translation>%1 è in esecuzione.</translation>
    </message>
    <message>
        <source>Its settings may be written over when it quits.</source>
        <translation>Le sue impostazioni potrebbero essere sovrascritte quando si chiude.</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continua</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>It may be writing its settings while they are copied: the save could hold them half written. Quit it first to save them as it left them.</source>
        <translation>Potrebbe scrivere le sue impostazioni mentre vengono copiate: il salvataggio potrebbe contenerle scritte a metà. Chiudila prima, per salvarle come le ha lasciate.</translation>
    </message>
    <message>
        <source>It may write its settings again when it quits.</source>
        <translation>Potrebbe scrivere di nuovo le sue impostazioni quando si chiude.</translation>
    </message>
</context>
<context>
    <name>tolva::SaveChooser</name>
    <message>
        <source>Slot %1: %2</source>
        <translation>Slot %1: %2</translation>
    </message>
    <message>
        <source>Restore an Earlier Save</source>
        <translation>Ripristina un salvataggio precedente</translation>
    </message>
    <message>
        <source>Slot</source>
        <translation>Slot</translation>
    </message>
    <message>
        <source>&amp;Slot:</source>
        <translation>&amp;Slot:</translation>
    </message>
    <message>
        <source>Saves of the slot, newest first</source>
        <translation>Salvataggi dello slot, dal più recente</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>Salvato</translation>
    </message>
    <message>
        <source>Items</source>
        <translation>Elementi</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Dimensione</translation>
    </message>
    <message>
        <source>Missing at that save</source>
        <translation>Mancanti a quel salvataggio</translation>
    </message>
    <message>
        <source>This slot has no save yet.</source>
        <translation>Questo slot non ha ancora un salvataggio.</translation>
    </message>
    <message>
        <source>Restore the selected save</source>
        <translation>Ripristina il salvataggio selezionato</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source> (latest)</source>
        <translation> (ultimo)</translation>
    </message>
    <message>
        <source>Not recorded</source>
        <translation>Non registrato</translation>
    </message>
    <message>
        <source>This save was made before Tolva recorded what each save holds.</source>
        <translation>Questo salvataggio è stato fatto prima che Tolva registrasse ciò che contiene ogni salvataggio.</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Nessuno</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Ripristina</translation>
    </message>
    <message>
        <source> (being checked)</source>
        <translation> (in verifica)</translation>
    </message>
    <message>
        <source>Tolva is still reading this save&apos;s copies to record what they hold. Until it has, the save is not called intact and its files are not restored.</source>
        <translation>Tolva sta ancora leggendo le copie di questo salvataggio per registrarne il contenuto. Fino ad allora il salvataggio non è considerato integro e i suoi file non vengono ripristinati.</translation>
    </message>
</context>
<context>
    <name>tolva::SlotCommands</name>
    <message>
        <source>Are you sure to SAVE new preferences for %@ ?</source>
        <translation>Vuoi davvero SALVARE le nuove preferenze di %@?</translation>
    </message>
    <message>
        <source>Please close the application, if it&apos;s currently open.
Press SAVE to make a backup of preferences.</source>
        <translation>Chiudi l’applicazione, se è aperta.
Premi SALVA per fare un backup delle preferenze.</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>SALVA</translation>
    </message>
    <message>
        <source>Saving preferences…</source>
        <translation>Salvataggio delle preferenze…</translation>
    </message>
    <message>
        <source>Preferences saved.</source>
        <translation>Preferenze salvate.</translation>
    </message>
    <message>
        <source>Are you sure to RESTORE old preferences for %@ ?</source>
        <translation>Vuoi davvero RIPRISTINARE le vecchie preferenze di %@?</translation>
    </message>
    <message>
        <source>Please close the application, if it&apos;s currently open.
Press RESTORE to overwrite current preferences.</source>
        <translation>Chiudi l’applicazione, se è aperta.
Premi RIPRISTINA per sovrascrivere le preferenze attuali.</translation>
    </message>
    <message>
        <source>RESTORE</source>
        <translation>RIPRISTINA</translation>
    </message>
    <message>
        <source>Restoring preferences…</source>
        <translation>Ripristino delle preferenze…</translation>
    </message>
    <message>
        <source>Preferences restored.</source>
        <translation>Preferenze ripristinate.</translation>
    </message>
    <message>
        <source>Are you sure to DELETE preferences for %@ ?</source>
        <translation>Vuoi davvero ELIMINARE le preferenze di %@?</translation>
    </message>
    <message>
        <source>Please close the application, if it&apos;s currently open.
Press DELETE to delete.</source>
        <translation>Chiudi l’applicazione, se è aperta.
Premi ELIMINA per eliminarle.</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>ELIMINA</translation>
    </message>
    <message>
        <source>Deleting preferences…</source>
        <translation>Eliminazione delle preferenze…</translation>
    </message>
    <message>
        <source>Preferences deleted.</source>
        <translation>Preferenze eliminate.</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>No slot has an application yet</source>
        <translation>Nessuno slot ha ancora un’applicazione</translation>
    </message>
    <message>
        <source>Assign an application to a slot on the Configure tab and save its preferences; its earlier saves can then be restored.</source>
        <translation>Assegna un’applicazione a uno slot nella scheda Configura e salvane le preferenze; poi se ne potranno ripristinare i salvataggi precedenti.</translation>
    </message>
    <message>
        <source>Press RESET to reset all Buttons info.</source>
        <translation>Premi AZZERA per azzerare i dati di tutti i pulsanti.</translation>
    </message>
    <message>
        <source> There is no Trash for the saved backups on this system: they will be removed for good.</source>
        <translation> Su questo sistema non c’è un Cestino per i backup salvati: saranno rimossi per sempre.</translation>
    </message>
    <message>
        <source>Are you sure to reset all Tolva data ?</source>
        <translation>Vuoi davvero azzerare tutti i dati di Tolva?</translation>
    </message>
    <message>
        <source>RESET</source>
        <translation>AZZERA</translation>
    </message>
    <message>
        <source>Nothing was reset</source>
        <translation>Non è stato azzerato nulla</translation>
    </message>
    <message>
        <source>An interrupted save or restore still holds settings of yours aside and they could not be put back, so the slots and the backups in %1 were kept. The reasons are below.</source>
        <translation>Un salvataggio o un ripristino interrotto tiene ancora da parte impostazioni tue che non è stato possibile rimettere a posto, quindi gli slot e i backup in %1 sono stati tenuti. I motivi sono qui sotto.</translation>
    </message>
    <message>
        <source>The backups are in the Trash</source>
        <translation>I backup sono nel Cestino</translation>
    </message>
    <message>
        <source>The backups were not moved to the Trash</source>
        <translation>I backup non sono stati spostati nel Cestino</translation>
    </message>
    <message>
        <source>The saved settings in %1 were moved to the Trash, as %2. Some problems were met on the way; they are listed below.</source>
        <translation>Le impostazioni salvate in %1 sono state spostate nel Cestino, come %2. Ci sono stati alcuni problemi; sono elencati qui sotto.</translation>
    </message>
    <message>
        <source>The saved settings stay in %1. The reasons are below.</source>
        <translation>Le impostazioni salvate restano in %1. I motivi sono qui sotto.</translation>
    </message>
    <message>
        <source>The backups were not all removed</source>
        <translation>I backup non sono stati rimossi tutti</translation>
    </message>
    <message>
        <source>Some saved settings in %1 could not be removed.</source>
        <translation>Non è stato possibile rimuovere alcune impostazioni salvate in %1.</translation>
    </message>
    <message>
        <source>Slot %1 has no application yet</source>
        <translation>Lo slot %1 non ha ancora un’applicazione</translation>
    </message>
    <message>
        <source>To give it one, open the Configure tab and click slot %1, then choose the application whose settings it keeps and add its settings files and folders.</source>
        <translation>Per dargliene una, apri la scheda Configura e fai clic sullo slot %1, poi scegli l’applicazione di cui conserva le impostazioni e aggiungi i suoi file e cartelle di impostazioni.</translation>
    </message>
    <message>
        <source>Resetting all Buttons…</source>
        <translation>Azzeramento di tutti i pulsanti…</translation>
    </message>
    <message>
        <source>Moving the backups to the Trash…</source>
        <translation>Spostamento dei backup nel Cestino…</translation>
    </message>
    <message>
        <source>Removing the backups…</source>
        <translation>Rimozione dei backup…</translation>
    </message>
    <message>
        <source>Save &amp;Again</source>
        <translation>Salva di &amp;nuovo</translation>
    </message>
    <message>
        <source>Restore an &amp;Earlier Save…</source>
        <translation>Ripristina un salvataggio &amp;precedente…</translation>
    </message>
</context>
<context>
    <name>tolva::SlotGrid</name>
    <message>
        <source>Save slot %1</source>
        <translation>Salva lo slot %1</translation>
    </message>
    <message>
        <source>Restore slot %1</source>
        <translation>Ripristina lo slot %1</translation>
    </message>
    <message>
        <source>Delete slot %1</source>
        <translation>Elimina lo slot %1</translation>
    </message>
    <message>
        <source>Configure slot %1</source>
        <translation>Configura lo slot %1</translation>
    </message>
    <message>
        <source>Where to begin</source>
        <translation>Da dove cominciare</translation>
    </message>
    <message>
        <source>Unassigned</source>
        <translation>Non assegnato</translation>
    </message>
    <message>
        <source>Name of slot %1</source>
        <translation>Nome dello slot %1</translation>
    </message>
    <message>
        <source>Status of slot %1</source>
        <translation>Stato dello slot %1</translation>
    </message>
</context>
<context>
    <name>tolva::SlotListModel</name>
    <message>
        <source>Unassigned</source>
        <translation>Non assegnato</translation>
    </message>
</context>
<context>
    <name>tolva::SlotStatusText</name>
    <message>
        <source>Never saved</source>
        <translation>Mai salvato</translation>
    </message>
    <message>
        <source>Saved on %1</source>
        <translation>Salvato il %1</translation>
    </message>
    <message>
        <source>Saved just now</source>
        <translation>Salvato proprio ora</translation>
    </message>
    <message>
        <source>Saved 1 minute ago</source>
        <translation>Salvato 1 minuto fa</translation>
    </message>
    <message numerus="yes">
        <source>Saved %n minutes ago</source>
        <translation>
            <numerusform>Salvato %n minuto fa</numerusform>
            <numerusform>Salvato %n minuti fa</numerusform>
        </translation>
    </message>
    <message>
        <source>Saved 1 hour ago</source>
        <translation>Salvato 1 ora fa</translation>
    </message>
    <message numerus="yes">
        <source>Saved %n hours ago</source>
        <translation>
            <numerusform>Salvato %n ora fa</numerusform>
            <numerusform>Salvato %n ore fa</numerusform>
        </translation>
    </message>
    <message>
        <source>Saved 1 day ago</source>
        <translation>Salvato 1 giorno fa</translation>
    </message>
    <message numerus="yes">
        <source>Saved %n days ago</source>
        <translation>
            <numerusform>Salvato %n giorno fa</numerusform>
            <numerusform>Salvato %n giorni fa</numerusform>
        </translation>
    </message>
    <message>
        <source>1 file changed since</source>
        <translation>1 file cambiato da allora</translation>
    </message>
    <message numerus="yes">
        <source>%n files changed since</source>
        <translation>
            <numerusform>%n file cambiato da allora</numerusform>
            <numerusform>%n file cambiati da allora</numerusform>
        </translation>
    </message>
    <message>
        <source>1 item changed since</source>
        <translation>1 elemento cambiato da allora</translation>
    </message>
    <message numerus="yes">
        <source>%n items changed since</source>
        <translation>
            <numerusform>%n elemento cambiato da allora</numerusform>
            <numerusform>%n elementi cambiati da allora</numerusform>
        </translation>
    </message>
    <message>
        <source>Unchanged since</source>
        <translation>Invariato da allora</translation>
    </message>
    <message>
        <source>This slot has never been saved.</source>
        <translation>Questo slot non è mai stato salvato.</translation>
    </message>
    <message>
        <source>Saved on %1.</source>
        <translation>Salvato il %1.</translation>
    </message>
    <message>
        <source>
Since then: %1 added, %2 removed, %3 changed (%4).</source>
        <translation>
Da allora: %1 aggiunti, %2 rimossi, %3 cambiati (%4).</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 file</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n file</numerusform>
        </translation>
    </message>
    <message>
        <source>
Nothing changed since then.</source>
        <translation>
Niente è cambiato da allora.</translation>
    </message>
    <message>
        <source>
1 entry could not be read.</source>
        <translation>
Non è stato possibile leggere 1 voce.</translation>
    </message>
    <message numerus="yes">
        <source>
%n entries could not be read.</source>
        <translation>
            <numerusform>
Non è stato possibile leggere %n voce.</numerusform>
            <numerusform>
Non è stato possibile leggere %n voci.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tolva::SuggestionList</name>
    <message>
        <source>Suggested locations</source>
        <translation>Posizioni suggerite</translation>
    </message>
    <message>
        <source>Add Se&amp;lected</source>
        <translation>Aggiungi se&amp;lezionate</translation>
    </message>
    <message>
        <source>Suggested settings locations</source>
        <translation>Posizioni suggerite per le impostazioni</translation>
    </message>
    <message>
        <source>Places where this application may keep its settings. Tick the ones to keep with Space, then press Add Selected.</source>
        <translation>Posizioni in cui questa applicazione potrebbe tenere le sue impostazioni. Spunta con Spazio quelle da tenere, poi premi Aggiungi selezionate.</translation>
    </message>
    <message>
        <source>Add selected suggestions</source>
        <translation>Aggiungi i suggerimenti selezionati</translation>
    </message>
    <message>
        <source>Adds the ticked locations to the settings list</source>
        <translation>Aggiunge le posizioni spuntate all’elenco delle impostazioni</translation>
    </message>
    <message>
        <source>not there yet</source>
        <translation>non ancora presente</translation>
    </message>
    <message>
        <source>
From the application&apos;s documentation: %1</source>
        <translation>
Dalla documentazione dell’applicazione: %1</translation>
    </message>
    <message>
        <source>
Found by the application&apos;s name</source>
        <translation>
Trovata in base al nome dell’applicazione</translation>
    </message>
    <message>
        <source>cannot be read in full</source>
        <translation>non si può leggere per intero</translation>
    </message>
    <message>
        <source>more than %1</source>
        <translation>più di %1</translation>
    </message>
    <message>
        <source>Size %1</source>
        <translation>Dimensione %1</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Nascondi</translation>
    </message>
    <message>
        <source>Hide the suggestions</source>
        <translation>Nascondi i suggerimenti</translation>
    </message>
    <message>
        <source>Size not measured yet</source>
        <translation>Dimensione non ancora misurata</translation>
    </message>
    <message>
        <source>Not there yet</source>
        <translation>Non ancora presente</translation>
    </message>
    <message>
        <source>Cannot be read in full</source>
        <translation>Non si può leggere per intero</translation>
    </message>
</context>
<context>
    <name>tolva::TransferCommands</name>
    <message>
        <source>Nothing to export</source>
        <translation>Nulla da esportare</translation>
    </message>
    <message>
        <source>No slot has an application yet. Give a slot its application in the Configure tab, save it, then export it.</source>
        <translation>Nessuno slot ha ancora un’applicazione. Dai a uno slot la sua applicazione nella scheda Configura, salvalo, poi esportalo.</translation>
    </message>
    <message>
        <source>Exporting…</source>
        <translation>Esportazione…</translation>
    </message>
    <message>
        <source>The slots could not be exported</source>
        <translation>Non è stato possibile esportare gli slot</translation>
    </message>
    <message>
        <source>Nothing was written to %1.</source>
        <translation>Non è stato scritto nulla in %1.</translation>
    </message>
    <message>
        <source>%1 has no save yet: only its list of items is exported.</source>
        <translation>%1 non ha ancora un salvataggio: viene esportato solo il suo elenco di elementi.</translation>
    </message>
    <message>
        <source>Left out: %1 (%2)</source>
        <translation>Lasciato fuori: %1 (%2)</translation>
    </message>
    <message>
        <source>1 slot exported to %1, with %2 of saved files.</source>
        <translation>1 slot esportato in %1, con %2 di file salvati.</translation>
    </message>
    <message numerus="yes">
        <source>%n slots exported to %1, with %2 of saved files.</source>
        <translation>
            <numerusform>%n slot esportato in %1, con %2 di file salvati.</numerusform>
            <numerusform>%n slot esportati in %1, con %2 di file salvati.</numerusform>
        </translation>
    </message>
    <message>
        <source>Slots exported</source>
        <translation>Slot esportati</translation>
    </message>
    <message>
        <source>Not imported: %1</source>
        <translation>Non importato: %1</translation>
    </message>
    <message>
        <source>Slot %1, which gets the application</source>
        <translation>Slot %1, che riceve l’applicazione</translation>
    </message>
    <message>
        <source>Slot %1, which holds it already</source>
        <translation>Slot %1, che la contiene già</translation>
    </message>
    <message>
        <source>Not imported: %1 (%2)</source>
        <translation>Non importato: %1 (%2)</translation>
    </message>
    <message>
        <source>Here already: %1</source>
        <translation>Già qui: %1</translation>
    </message>
    <message>
        <source>Nothing was imported</source>
        <translation>Non è stato importato nulla</translation>
    </message>
    <message>
        <source>The passphrase is not the one %1 was encrypted with. Nothing was changed; try again with the right one.</source>
        <translation>La passphrase non è quella con cui è stato cifrato %1. Non è cambiato nulla; riprova con quella giusta.</translation>
    </message>
    <message>
        <source>%1 could not be imported. Nothing was changed.</source>
        <translation>Non è stato possibile importare %1. Non è cambiato nulla.</translation>
    </message>
    <message>
        <source>Import Slots</source>
        <translation>Importa slot</translation>
    </message>
    <message>
        <source>Exports (*.tar.zst *.tar.zst.enc)</source>
        <translation>Esportazioni (*.tar.zst *.tar.zst.enc)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Tutti i file (*)</translation>
    </message>
    <message>
        <source>Encrypted Export</source>
        <translation>Esportazione cifrata</translation>
    </message>
    <message>
        <source>%1 is encrypted. Its passphrase:</source>
        <translation>%1 è cifrato. La sua passphrase:</translation>
    </message>
    <message>
        <source>Checking the file…</source>
        <translation>Verifica del file…</translation>
    </message>
    <message>
        <source>Importing…</source>
        <translation>Importazione…</translation>
    </message>
    <message>
        <source>The import stopped</source>
        <translation>L’importazione si è interrotta</translation>
    </message>
    <message>
        <source>The import of %1 stopped before it was done. The slots were not changed.</source>
        <translation>L’importazione di %1 si è interrotta prima della fine. Gli slot non sono stati cambiati.</translation>
    </message>
    <message>
        <source>Import of 1 Slot</source>
        <translation>Importazione di 1 slot</translation>
    </message>
    <message numerus="yes">
        <source>Import of %n Slots</source>
        <translation>
            <numerusform>Importazione di %n slot</numerusform>
            <numerusform>Importazione di %n slot</numerusform>
        </translation>
    </message>
    <message>
        <source>1 save imported. Restore its slot to put its settings in place; Edit › Undo can take that back.</source>
        <translation>1 salvataggio importato. Ripristina il suo slot per mettere a posto le sue impostazioni; Modifica › Annulla può tornare indietro.</translation>
    </message>
    <message numerus="yes">
        <source>%n saves imported. Restore a slot to put its settings in place; Edit › Undo can take that back.</source>
        <translation>
            <numerusform>%n salvataggio importato. Ripristina uno slot per mettere a posto le sue impostazioni; Modifica › Annulla può tornare indietro.</numerusform>
            <numerusform>%n salvataggi importati. Ripristina uno slot per mettere a posto le sue impostazioni; Modifica › Annulla può tornare indietro.</numerusform>
        </translation>
    </message>
    <message>
        <source>Rewritten: %1 (the old home&apos;s path made this one&apos;s)</source>
        <translation>Riscritto: %1 (il percorso della vecchia home reso quello di questa)</translation>
    </message>
    <message>
        <source>Saves imported</source>
        <translation>Salvataggi importati</translation>
    </message>
</context>
<context>
    <name>tolva::Undo</name>
    <message>
        <source>Restore of %1</source>
        <translation>il ripristino di %1</translation>
    </message>
    <message>
        <source>Delete of %1</source>
        <translation>l’eliminazione di %1</translation>
    </message>
</context>
<context>
    <name>tolva::Verification</name>
    <message>
        <source> (latest)</source>
        <translation> (ultimo)</translation>
    </message>
    <message>
        <source>1 older save was not checked: it was made before Tolva recorded what a save holds.</source>
        <translation>1 salvataggio più vecchio non è stato controllato: è stato fatto prima che Tolva registrasse ciò che contiene un salvataggio.</translation>
    </message>
    <message numerus="yes">
        <source>%n older saves were not checked: they were made before Tolva recorded what a save holds.</source>
        <translation>
            <numerusform>%n salvataggio più vecchio non è stato controllato: è stato fatto prima che Tolva registrasse ciò che contiene un salvataggio.</numerusform>
            <numerusform>%n salvataggi più vecchi non sono stati controllati: sono stati fatti prima che Tolva registrasse ciò che contiene un salvataggio.</numerusform>
        </translation>
    </message>
    <message>
        <source>There is no save to verify yet.</source>
        <translation>Non c’è ancora alcun salvataggio da verificare.</translation>
    </message>
    <message>
        <source>The save is not intact.</source>
        <translation>Il salvataggio non è integro.</translation>
    </message>
    <message>
        <source> The copies that differ from what was saved are listed below, slot by slot.</source>
        <translation> Le copie diverse da ciò che era stato salvato sono elencate qui sotto, slot per slot.</translation>
    </message>
    <message>
        <source>The save is intact.</source>
        <translation>Il salvataggio è integro.</translation>
    </message>
    <message numerus="yes">
        <source>All %n saves are intact.</source>
        <translation>
            <numerusform>Tutti i %n salvataggi sono integri.</numerusform>
            <numerusform>Tutti i %n salvataggi sono integri.</numerusform>
        </translation>
    </message>
    <message>
        <source>  Save of %1</source>
        <translation>  Salvataggio del %1</translation>
    </message>
    <message>
        <source>    Damaged: %1</source>
        <translation>    Danneggiato: %1</translation>
    </message>
    <message>
        <source>    Changed: %1 (%2)</source>
        <translation>    Modificato: %1 (%2)</translation>
    </message>
    <message>
        <source>Missing</source>
        <translation>Mancante</translation>
    </message>
    <message>
        <source>Extra</source>
        <translation>In più</translation>
    </message>
    <message>
        <source>    Not checked: %1 (%2)</source>
        <translation>    Non controllato: %1 (%2)</translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 saves are not intact.</source>
        <translation>
            <numerusform>%n salvataggio su %1 non è integro.</numerusform>
            <numerusform>%n salvataggi su %1 non sono integri.</numerusform>
        </translation>
    </message>
    <message>
        <source>1 of %1 saves is not intact.</source>
        <translation>1 salvataggio su %1 non è integro.</translation>
    </message>
    <message>
        <source>    Being checked: 1 file not yet checked after the save; the next save, restore or delete of the slot finishes the check</source>
        <translation>    In verifica: 1 file non ancora verificato dopo il salvataggio; il prossimo salvataggio, ripristino o eliminazione dello slot completa la verifica</translation>
    </message>
    <message>
        <source>    Being checked: %1 files not yet checked after the save; the next save, restore or delete of the slot finishes the check</source>
        <translation>    In verifica: %1 file non ancora verificati dopo il salvataggio; il prossimo salvataggio, ripristino o eliminazione dello slot completa la verifica</translation>
    </message>
</context>
<context>
    <name>tolva::WithoutUndo</name>
    <message>
        <source>Go on without undo?</source>
        <translation>Procedere senza annullamento?</translation>
    </message>
    <message>
        <source>Go On Without Undo</source>
        <translation>Procedi senza annullamento</translation>
    </message>
    <message>
        <source>Leave Them</source>
        <translation>Lasciali</translation>
    </message>
    <message>
        <source>What the items below hold could not be kept for undo, so they were left as they are. Going on replaces or removes them for good: undo cannot put them back.</source>
        <translation>Il contenuto degli elementi qui sotto non poteva essere conservato per l’annullamento, quindi sono stati lasciati come sono. Procedendo li si sostituisce o rimuove per sempre: l’annullamento non potrà rimetterli a posto.</translation>
    </message>
</context>
</TS>
