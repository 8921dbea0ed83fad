// The heavy steps of a backup (key derivation, encryption, the file's text, base64), as
// the backup worker runs them (and the page itself where no worker can start).
import { octetsVersBase64 } from '../commun/base64';
import { chiffrerAvecCle, chiffrerTexte, dechiffrerTexte, deriverCle, type CleSauvegarde } from './chiffrement';
import { octetsEnveloppe } from './enveloppe';

export type Travail =
  | { type: 'chiffrer'; texte: string; phrase: string; iterations: number; base64: boolean }
  | { type: 'dechiffrer'; fichier: Blob | string; phrase: string }
  /** The automatic backups' key, derived once when they are turned on. */
  | { type: 'deriver'; phrase: string; iterations: number }
  /** An automatic backup under the key already derived: no derivation on any thread. */
  | { type: 'chiffrerCle'; texte: string; cle: CleSauvegarde; base64: boolean };

export type Resultat =
  | { ok: true; type: 'chiffrer'; octets: Uint8Array; base64?: string }
  | { ok: true; type: 'dechiffrer'; texte: string }
  | { ok: true; type: 'deriver'; cle: CleSauvegarde }
  | { ok: false; message: string };

/** Does the work on the current thread (the worker's, or the page's as a fallback). */
export async function executerIci(t: Travail): Promise<Resultat> {
  try {
    if (t.type === 'deriver') return { ok: true, type: 'deriver', cle: await deriverCle(t.phrase, t.iterations) };
    if (t.type === 'chiffrerCle') {
      const octets = octetsEnveloppe(await chiffrerAvecCle(t.texte, t.cle));
      return { ok: true, type: 'chiffrer', octets, base64: t.base64 ? octetsVersBase64(octets) : undefined };
    }
    if (t.type === 'chiffrer') {
      const octets = octetsEnveloppe(await chiffrerTexte(t.texte, t.phrase, t.iterations));
      return { ok: true, type: 'chiffrer', octets, base64: t.base64 ? octetsVersBase64(octets) : undefined };
    }
    const texte = typeof t.fichier === 'string' ? t.fichier : await t.fichier.text();
    return { ok: true, type: 'dechiffrer', texte: await dechiffrerTexte(JSON.parse(texte), t.phrase) };
  } catch (e) {
    return { ok: false, message: e instanceof Error ? e.message : String(e) };
  }
}
