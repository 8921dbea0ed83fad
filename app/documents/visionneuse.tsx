// Opens the A4 viewer from anywhere (module screens, dashboard, journal) without
// each screen keeping its state: the viewer rebuilds the document when the
// orientation changes and remembers the choice for its kind of document.
import { useEffect, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { DialogueApercu, type ProprietesApercu } from './DialogueApercu';
import type { MessagesRepli } from './actions';
import type { DocumentA4 } from './modele';
import { memoriserOrientation, orientationMemorisee, type Orientation, type TypeDocument } from './orientation';

export interface OptionsApercu {
  typeDocument: TypeDocument;
  construire: (o: Orientation) => DocumentA4 | Promise<DocumentA4>;
  /** Orientation at opening; the remembered one of the kind when absent. */
  orientation?: Orientation;
  /** Store orientation choices for the kind (module documents do; reports do not). */
  memoriser?: boolean;
  nomFichierPdf: (o: Orientation) => string;
  nomFichierPartage?: (o: Orientation) => string;
  partager?: ProprietesApercu['partager'];
  messagesRepli?: MessagesRepli;
  /** The shell, so its back action reaches the viewer. */
  coquille?: { signalerSurcouche: (genre: 'apercu', fermer?: () => void) => () => void };
  surFermeture?: () => void;
}

export interface Visionneuse {
  fermer: () => void;
}

let ouverte: { racine: Root; hote: HTMLElement; surFermeture?: () => void; focusAvant: Element | null } | null = null;

function demonter(): void {
  if (!ouverte) return;
  const { racine, hote, surFermeture, focusAvant } = ouverte;
  ouverte = null;
  try {
    hote.querySelector('dialog')?.close();
  } catch {
    /* already closed */
  }
  racine.unmount();
  hote.remove();
  // Back to the button that opened the viewer.
  if (focusAvant instanceof HTMLElement && focusAvant.isConnected) focusAvant.focus();
  surFermeture?.();
}

function Hote({ options, fermer }: { options: OptionsApercu; fermer: () => void }) {
  const [orientation, setOrientation] = useState<Orientation>(
    options.orientation ?? orientationMemorisee(options.typeDocument),
  );
  const [doc, setDoc] = useState<DocumentA4 | null>(null);
  const [erreur, setErreur] = useState('');

  useEffect(() => {
    let actif = true;
    Promise.resolve()
      .then(() => options.construire(orientation))
      .then((d) => {
        if (actif) {
          setDoc(d);
          setErreur('');
        }
      })
      .catch((e) => {
        if (actif) setErreur(`Document impossible : ${e instanceof Error ? e.message : String(e)}`);
      });
    return () => {
      actif = false;
    };
  }, [orientation, options]);

  if (!doc) {
    if (erreur) {
      queueMicrotask(fermer);
    }
    return null;
  }
  return (
    <DialogueApercu
      document={doc}
      typeDocument={options.typeDocument}
      nomFichierPdf={options.nomFichierPdf}
      nomFichierPartage={options.nomFichierPartage}
      partager={options.partager}
      messagesRepli={options.messagesRepli}
      statut={erreur}
      onOrientation={(o) => {
        if (options.memoriser !== false) memoriserOrientation(options.typeDocument, o);
        setOrientation(o);
      }}
      onFermer={fermer}
      signalerRetour={options.coquille ? (f) => options.coquille!.signalerSurcouche('apercu', f) : undefined}
    />
  );
}

/** Opens the viewer (closing any other one first). */
export function ouvrirApercu(options: OptionsApercu): Visionneuse {
  demonter();
  const focusAvant = document.activeElement;
  const hote = document.createElement('div');
  hote.className = 'v-apercu-hote';
  document.body.appendChild(hote);
  const racine = createRoot(hote);
  ouverte = { racine, hote, surFermeture: options.surFermeture, focusAvant };
  const fermer = () => {
    if (ouverte?.hote === hote) demonter();
  };
  racine.render(<Hote options={options} fermer={fermer} />);
  return { fermer };
}

/** Closes the open viewer, if any (the module screen being left). */
export function fermerApercu(): void {
  demonter();
}

/** Raised by the shell when the session locks. */
export const EVENEMENT_VERROUILLAGE = 'vestra-verrouillage';

// Whatever the viewer shows (an open menu included), nothing of it may stay on top of
// the lock screen.
if (typeof window !== 'undefined') window.addEventListener(EVENEMENT_VERROUILLAGE, fermerApercu);
