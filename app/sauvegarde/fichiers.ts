// Where backup files go. On the desktop, the host writes them into the backups folder
// (Documents/VESTRA Orvalis/Sauvegardes, or the folder the owner chose), reads them back,
// and rotates the automatic ones; in a plain browser they are offered as downloads.
import produit from '../../produit.json';
import { enregistrerOctets, type ResultatFichier } from '../documents/operations';
import { hotePresent, invoquer } from '../natif/pont';
import { octetsVersBase64ParEtapes } from '../commun/base64';
import { estDisquePlein } from '../donnees/disque';

const prefixe = produit.prefixe.toLowerCase();

export const nomCopieSecurite = (ms: number) => `${prefixe}-copie-avant-restauration-${ms}.vestra.json`;
export const nomCopiePreventive = (ms: number) => `${prefixe}-copie-avant-mise-a-jour-${ms}.vestra.json`;
export const nomSauvegardeAuto = (ms: number) => `${prefixe}-sauvegarde-auto-${ms}.vestra.json`;

export interface FichierSauvegarde extends ResultatFichier {
  /** True when the disk (or the browser's storage) was full. */
  plein?: boolean;
}

interface ReponseEcriture {
  chemin?: unknown;
  dossier?: unknown;
  supprimees?: unknown;
}

/**
 * Writes one encrypted backup file. `dossier`: the owner's chosen folder, empty for the
 * default one. `automatique`: an automatic backup, which the host rotates.
 */
export async function ecrireFichierSauvegarde(
  nom: string,
  contenu: { octets: Uint8Array; base64?: string },
  options: { dossier?: string; automatique?: boolean } = {},
): Promise<FichierSauvegarde> {
  if (!hotePresent()) return enregistrerOctets(nom, 'application/json', contenu);
  try {
    const base64 = contenu.base64 ?? (await octetsVersBase64ParEtapes(contenu.octets));
    const r = (await invoquer('ecrire_sauvegarde', {
      nomFichier: nom,
      contenuBase64: base64,
      dossier: options.dossier ?? '',
      automatique: options.automatique ?? false,
    })) as ReponseEcriture | null;
    const chemin = typeof r?.chemin === 'string' ? r.chemin : nom;
    return { ok: true, chemin, message: `Fichier enregistré dans : ${chemin}` };
  } catch (e) {
    const message = e instanceof Error ? e.message : String(e);
    return { ok: false, message, plein: estDisquePlein(e) };
  }
}
