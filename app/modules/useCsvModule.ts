// The list's CSV tools: export of the rows shown through the file-save operation, and
// import of a file in slices. On this device (and in training mode) a slice is one store
// transaction; on a team device each line goes to the principal on its own.
import { cederLaMain } from '../commun/temps';
import { useCallback, useRef, useState } from 'react';
import type { Fiche, Module, Valeurs } from '../donnees/types';
import { copieEnregistrees } from '../donnees/cacheTables';
import { enregistrerFiches } from '../donnees/fiches';
import { enregistrerOctets } from '../documents/operations';
import { useCoquille } from '../coquille/contexte';
import { enregistrer, type ContexteEcriture } from './canal';
import {
  MSG_ILLISIBLE,
  MSG_LECTEUR_IMPORT,
  MSG_TROP_GROS,
  TAILLE_MAX_CSV,
  TYPE_CSV,
  decoderCsvAvecEncodage,
  executerImportCsv,
  messageExport,
  messageFinImport,
  messageProgression,
  nomFichierCsv,
  texteExportCsv,
} from './csv';

/** A pause of one turn of the event loop, so the page paints and answers input between slices. */

// The progress line is a polite live region: a few updates a second are enough.
const INTERVALLE_PROGRESSION = 300;

/**
 * Saves one slice of an import and answers the records saved. The screens' copy of the
 * table follows each slice, so a read begun before the import cannot bring back the
 * table as it was.
 */
export function enregistreurLot(ecriture: ContexteEcriture): (fiches: Valeurs[]) => Promise<Fiche[]> {
  if (ecriture.secondaire && !ecriture.formation) {
    return async (fiches) => {
      const faites: Fiche[] = [];
      for (const f of fiches) {
        // A line the principal refuses is skipped; the others go on.
        const r = await enregistrer(ecriture, f, null);
        if (r.ok) faites.push((r.record ?? f) as Fiche);
      }
      copieEnregistrees(ecriture.table, faites);
      return faites;
    };
  }
  return async (fiches) => {
    const faites = await enregistrerFiches(ecriture.table, fiches, ecriture.utilisateur, ecriture.formation);
    copieEnregistrees(ecriture.table, faites);
    return faites;
  };
}

interface Parametres {
  module: Module;
  ecriture: ContexteEcriture;
  peutEcrire: boolean;
  informer: (message: string) => void;
  /** After an import that saved records, with the last one saved: the list shows them. */
  surImportees: (derniere: Fiche) => void;
  /** The module's records as shown: a file that mostly repeats them is imported only on request. */
  existantes?: () => readonly Fiche[];
}

/** A question the import waits on: the same file imported again? */
export interface ConfirmationCsv {
  doublons: number;
  total: number;
  repondre: (importer: boolean) => void;
}

export const messageDoublons = (doublons: number, total: number) =>
  `Ce fichier semble déjà importé : ${doublons} ligne(s) sur ${total} sont identiques à des fiches existantes. ` +
  "L'importer quand même créerait des doublons.";

export interface CsvModule {
  exporter: (affichees: readonly Fiche[]) => Promise<void>;
  importer: (fichier: Blob) => Promise<void>;
  importEnCours: boolean;
  /** The question an import waits on, or null. */
  confirmation: ConfirmationCsv | null;
}

export function useCsvModule({
  module,
  ecriture,
  peutEcrire,
  informer,
  surImportees,
  existantes,
}: Parametres): CsvModule {
  const { donneesModifiees } = useCoquille();
  const [importEnCours, setImportEnCours] = useState(false);
  const [confirmation, setConfirmation] = useState<ConfirmationCsv | null>(null);
  const confirmerDoublons = useCallback(
    (doublons: number, total: number) =>
      new Promise<boolean>((ok) =>
        setConfirmation({
          doublons,
          total,
          repondre: (importer) => {
            setConfirmation(null);
            ok(importer);
          },
        }),
      ),
    [],
  );
  // A second file chosen while one is imported would interleave two runs.
  const enCours = useRef(false);

  const exporter = async (affichees: readonly Fiche[]) => {
    if (affichees.length === 0) return;
    const octets = new TextEncoder().encode(texteExportCsv(module, affichees));
    const r = await enregistrerOctets(nomFichierCsv(module.id), TYPE_CSV, { octets });
    informer(r.ok ? messageExport(affichees.length, r.message) : r.message);
  };

  const importer = async (fichier: Blob) => {
    if (!peutEcrire) {
      informer(MSG_LECTEUR_IMPORT);
      return;
    }
    if (enCours.current) return;
    if (fichier.size > TAILLE_MAX_CSV) {
      informer(MSG_TROP_GROS);
      return;
    }
    enCours.current = true;
    setImportEnCours(true);
    try {
      let octets: ArrayBuffer;
      try {
        octets = await fichier.arrayBuffer();
      } catch {
        informer(MSG_ILLISIBLE);
        return;
      }
      // Not UTF-8 is read as Windows-1252 (every byte is a character): it never fails.
      const { texte, encodage } = decoderCsvAvecEncodage(octets);
      let dernierAffichage = 0;
      let derniere: Fiche | undefined;
      const enregistrerLot = enregistreurLot(ecriture);
      const r = await executerImportCsv(texte, {
        module,
        enregistrerLot: async (fiches) => {
          const faites = await enregistrerLot(fiches);
          if (faites.length > 0) derniere = faites[faites.length - 1];
          return faites.length;
        },
        ceder: cederLaMain,
        existantes: existantes?.(),
        confirmerDoublons,
        progression: (faites, total) => {
          const t = performance.now();
          if (faites > 0 && t - dernierAffichage < INTERVALLE_PROGRESSION) return;
          dernierAffichage = t;
          informer(messageProgression(faites, total));
        },
      });
      if (derniere) {
        surImportees(derniere);
        donneesModifiees();
      }
      informer(messageFinImport(r, encodage));
    } finally {
      enCours.current = false;
      setImportEnCours(false);
    }
  };

  return { exporter, importer, importEnCours, confirmation };
}
