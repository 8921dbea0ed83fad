// Automatic encrypted backups on the desktop: turned on once with a passphrase (the key
// is derived then, in the worker, and kept by the host in its protected storage; the
// passphrase itself is never stored), then one file a day while the page is open and
// something changed. The host writes it, reads it back and rotates the older ones.
import { hotePresent, invoquer } from '../natif/pont';
import { lireIdentite } from '../donnees/identite';
import { lireJournalRecent } from '../donnees/journal';
import type { CleSauvegarde } from './chiffrement';
import { ITERATIONS_DEFAUT } from './enveloppe';
import { ecrireFichierSauvegarde, nomSauvegardeAuto, type FichierSauvegarde } from './fichiers';
import { ALERTE_SAUVEGARDE_MS, ecrireReglagesSauvegarde, lireReglagesSauvegarde } from './reglages';
import { texteCharge } from './sauvegarde';
import { executer } from './travail';

export const JOUR_MS = 86_400_000;
export const ALERTE_MS = ALERTE_SAUVEGARDE_MS;

function lireCle(v: unknown): CleSauvegarde | null {
  if (typeof v !== 'string') return null;
  try {
    const k = JSON.parse(v) as CleSauvegarde;
    const octets = (a: unknown, n: number) =>
      Array.isArray(a) && a.length === n && a.every((x) => Number.isInteger(x) && x >= 0 && x <= 255);
    if (!octets(k.cle, 32) || !octets(k.sel, 16) || !Number.isInteger(k.iterations) || k.iterations <= 0) return null;
    return k;
  } catch {
    return null;
  }
}

/** Turns automatic backups on: the key derived off the page's thread, then kept by the host. */
export async function activerSauvegardeAuto(phrase: string, dossier: string): Promise<string> {
  if (!hotePresent())
    throw new Error('Les sauvegardes automatiques demandent le programme installé sur cet ordinateur.');
  const r = await executer({ type: 'deriver', phrase, iterations: ITERATIONS_DEFAUT });
  if (!r.ok || r.type !== 'deriver') throw new Error(r.ok ? 'Échec de la préparation de la clé.' : r.message);
  await invoquer('garder_cle_sauvegarde', { cle: JSON.stringify(r.cle) });
  ecrireReglagesSauvegarde({ actif: true, dossier: dossier.trim(), empreinteDerniere: '' });
  return 'Sauvegardes automatiques activées : une sauvegarde chiffrée par jour quand vos données changent.';
}

export async function desactiverSauvegardeAuto(): Promise<void> {
  if (hotePresent()) await invoquer('oublier_cle_sauvegarde');
  ecrireReglagesSauvegarde({ actif: false });
}

export type IssueAuto =
  { fait: false; raison: 'inactif' | 'pas_du' | 'inchange' | 'sans_cle' } | ({ fait: true } & FichierSauvegarde);

/**
 * Writes today's automatic backup when one is due: turned on, on the desktop, a day since
 * the last one, and the journal moved since (every change to the data leaves an entry).
 */
export async function sauvegarderSiDu(maintenant: number = Date.now()): Promise<IssueAuto> {
  const reglages = lireReglagesSauvegarde();
  if (!reglages.actif || !hotePresent()) return { fait: false, raison: 'inactif' };
  if (maintenant - reglages.derniereMs < JOUR_MS && maintenant >= reglages.derniereMs)
    return { fait: false, raison: 'pas_du' };
  const derniere = (await lireJournalRecent(1))[0]?.hash_courant ?? '';
  if (derniere === reglages.empreinteDerniere) return { fait: false, raison: 'inchange' };
  const cle = lireCle(await invoquer('lire_cle_sauvegarde'));
  if (!cle) return { fait: false, raison: 'sans_cle' };
  const texte = await texteCharge(await lireIdentite(), new Date(maintenant));
  const r = await executer({ type: 'chiffrerCle', texte, cle, base64: true });
  if (!r.ok || r.type !== 'chiffrer') return { fait: true, ok: false, message: r.ok ? '' : r.message };
  const ecrit = await ecrireFichierSauvegarde(
    nomSauvegardeAuto(maintenant),
    { octets: r.octets, base64: r.base64 },
    { dossier: reglages.dossier, automatique: true },
  );
  if (ecrit.ok) ecrireReglagesSauvegarde({ derniereMs: maintenant, empreinteDerniere: derniere });
  return { fait: true, ...ecrit };
}

/** True when no backup was written for 7 days (or ever, once turned on). */
export function sauvegardeEnRetard(maintenant: number = Date.now()): boolean {
  const r = lireReglagesSauvegarde();
  return maintenant - r.derniereMs > ALERTE_MS;
}
