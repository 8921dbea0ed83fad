// Installing a verified update: the manifest is checked again, a preventive copy of
// every record is written to the store, then the native host downloads, checks and
// starts the installer; without a host the page downloads it, checks its SHA-256 and
// hands it to the user.
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex } from '@noble/hashes/utils.js';
import produit from '../../produit.json';
import { lireParLotsDans, requete, transaction } from '../donnees/base';
import { TABLES_MODULES } from '../donnees/catalogue';
import { ajouterJournal, ajouterJournalDans } from '../donnees/journal';
import { enregistrerOctets } from '../documents/operations';
import { hotePresent, invoquer } from '../natif/pont';
import { empreinteManifeste, texte, verifierManifeste, type ManifesteMaj } from './manifeste';
import { VERSION_ACTUELLE, slugProduit } from './verification';

export const CLE_COPIE_PREVENTIVE = 'sauvegarde_preventive_avant_maj';

export const ETAPE_SAUVEGARDE = 'Sauvegarde préventive locale de toutes vos fiches avant la mise à jour…';
export const ETAPE_TELECHARGEMENT = 'Téléchargement sécurisé de la mise à jour…';
export const etapeEnCours = (pct: number) => `Téléchargement en cours (${pct} %)…`;
export const ETAPE_CONTROLE = "Contrôle d'intégrité SHA-256 et signature…";
export const ETAPE_PRETE = 'Mise à jour vérifiée prête.';
export const MSG_SIGNATURE_INVALIDE = 'Signature du manifeste invalide.';
export const MSG_LANCE =
  'Installeur Windows vérifié et lancé. Vos fiches, vos comptes et vos réglages restent sur cet ordinateur.';
export const MSG_COUPE =
  'Le téléchargement a été coupé avant la fin. Vos données sont intactes : appuyez sur Réessayer.';
export const MSG_ENDOMMAGE =
  'Contrôle de sécurité refusé : le fichier reçu a été endommagé sur le réseau et a été supprimé. Vos données sont intactes.';
export const msgInterrompu = (code: number) =>
  `Le téléchargement a été interrompu (code ${code}). Appuyez sur Réessayer.`;
export const msgEnregistre = (v: string) =>
  `Fichier de mise à jour v${v} vérifié (SHA-256 conforme) et enregistré. Ouvrez-le pour terminer l'installation sans perdre vos données.`;

export interface ProgressionMaj {
  pourcentage: number;
  etape: string;
  /** Bytes received so far (browser download only). */
  recus?: number;
  /** Expected size, when known. */
  total?: number;
}

export interface ResultatInstallation {
  ok: boolean;
  cheminLocal?: string;
  message: string;
}

/** Bytes as megabytes with `decimales` decimals, written the French way. */
export function megaOctets(octets: number, decimales = 2): string {
  return (octets / 1_048_576).toFixed(decimales).replace('.', ',');
}

export interface CopiePreventive {
  cree_le_utc: string;
  version_avant_maj: string;
  identifiant_paquet: string;
  total_fiches: number;
  structure: unknown;
  comptes_nb: number;
  tables: Record<string, unknown[]>;
}

/**
 * Reads every record of the module tables and writes them, with the identity and the
 * number of accounts, as the preventive copy (replacing the previous one), with its
 * journal entry, in one transaction. Answers the number of records kept.
 */
export function ecrireCopiePreventive(utilisateur: string, maintenant: Date = new Date()): Promise<number> {
  return transaction([...TABLES_MODULES, 'parametres', 'comptes', 'meta', 'journal'], 'readwrite', async (tx) => {
    const tables: Record<string, unknown[]> = {};
    let total = 0;
    for (const t of TABLES_MODULES) {
      tables[t] = await lireParLotsDans(tx, t);
      total += tables[t].length;
    }
    const identite = await requete(
      tx.objectStore('parametres').get('structure') as IDBRequest<{ valeur?: unknown } | undefined>,
    );
    const copie: CopiePreventive = {
      cree_le_utc: maintenant.toISOString(),
      version_avant_maj: VERSION_ACTUELLE,
      identifiant_paquet: produit.identifiantPaquet,
      total_fiches: total,
      structure: identite?.valeur ?? null,
      comptes_nb: await requete(tx.objectStore('comptes').count()),
      tables,
    };
    await requete(tx.objectStore('meta').put({ cle: CLE_COPIE_PREVENTIVE, valeur: copie }));
    await ajouterJournalDans(
      tx,
      utilisateur,
      'SAUVEGARDE_PREVENTIVE_MAJ',
      VERSION_ACTUELLE,
      `${total} fiche(s) protégées`,
    );
    return total;
  });
}

const messageErreur = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** `filename`, or VESTRA_{slug}_v{version}.exe (.apk for the mobile package). */
export function nomFichierMaj(m: ManifesteMaj): string {
  const nom = texte(m.filename).trim();
  if (nom) return nom;
  const slug = texte(m.slug).trim() || slugProduit();
  return `VESTRA_${slug}_v${texte(m.latest_version).trim()}${m.platform === 'windows' ? '.exe' : '.apk'}`;
}

async function journalSansEchec(utilisateur: string, action: string, cible: string, details: string): Promise<void> {
  try {
    await ajouterJournal(utilisateur, action, cible, details);
  } catch {
    /* the update itself went through: a journal that cannot be written does not undo it */
  }
}

async function parLHote(
  m: ManifesteMaj,
  utilisateur: string,
  attendu: string,
  nomFichier: string,
  progression: (p: ProgressionMaj) => void,
): Promise<ResultatInstallation> {
  progression({ pourcentage: 5, etape: ETAPE_TELECHARGEMENT });
  progression({ pourcentage: 20, etape: etapeEnCours(20) });
  let reponse: { ok?: unknown; path?: unknown; message?: unknown };
  try {
    const v = await invoquer('telecharger_et_lancer_maj_exe', {
      url: texte(m.download_url),
      nomFichier,
      sha256Attendu: attendu,
    });
    reponse = (typeof v === 'string' ? JSON.parse(v) : v) ?? {};
  } catch (e) {
    return { ok: false, message: `Échec de la mise à jour Windows : ${messageErreur(e)}` };
  }
  progression({ pourcentage: 100, etape: etapeEnCours(100) });
  const ok = reponse.ok === true;
  if (ok)
    await journalSansEchec(utilisateur, 'INSTALLATION_MAJ_VERIFIEE', texte(m.latest_version), attendu.slice(0, 16));
  return { ok, cheminLocal: texte(reponse.path), message: texte(reponse.message) || MSG_LANCE };
}

async function parLeNavigateur(
  m: ManifesteMaj,
  utilisateur: string,
  attendu: string,
  nomFichier: string,
  progression: (p: ProgressionMaj) => void,
): Promise<ResultatInstallation> {
  const version = texte(m.latest_version).trim();
  const morceaux: Uint8Array[] = [];
  // Hashed as the bytes arrive: the check at the end costs no second pass.
  const condensat = sha256.create();
  let recus = 0;
  try {
    const r = await fetch(texte(m.download_url), { cache: 'no-store', credentials: 'omit' });
    if (!r.ok) return { ok: false, message: msgInterrompu(r.status) };
    const annonce = Number(r.headers.get('Content-Length'));
    const prevu = Number(m.size_bytes);
    const total = annonce > 0 ? annonce : prevu > 0 ? prevu : 0;
    const signaler = () =>
      progression({
        pourcentage: total ? Math.min(96, Math.floor((recus * 100) / total)) : 60,
        etape: `Téléchargement : ${megaOctets(recus)} Mo${total ? ` / ${megaOctets(total)} Mo` : ''}`,
        recus,
        total: total || undefined,
      });
    if (r.body) {
      const lecteur = r.body.getReader();
      for (;;) {
        const { done, value } = await lecteur.read();
        if (done) break;
        morceaux.push(value);
        condensat.update(value);
        recus += value.length;
        signaler();
      }
    } else {
      const tout = new Uint8Array(await r.arrayBuffer());
      morceaux.push(tout);
      condensat.update(tout);
      recus = tout.length;
      signaler();
    }
  } catch {
    return { ok: false, message: MSG_COUPE };
  }
  progression({ pourcentage: 98, etape: ETAPE_CONTROLE, recus });
  if (bytesToHex(condensat.digest()) !== attendu) return { ok: false, message: MSG_ENDOMMAGE };
  const octets = new Uint8Array(recus);
  let position = 0;
  for (const morceau of morceaux) {
    octets.set(morceau, position);
    position += morceau.length;
  }
  const apk = nomFichier.toLowerCase().endsWith('.apk');
  const enregistre = await enregistrerOctets(
    nomFichier,
    apk ? 'application/vnd.android.package-archive' : 'application/octet-stream',
    { octets },
  );
  if (!enregistre.ok) return { ok: false, message: enregistre.message };
  progression({ pourcentage: 100, etape: ETAPE_PRETE, recus });
  await journalSansEchec(utilisateur, 'TELECHARGEMENT_MAJ_VERIFIEE', version, attendu.slice(0, 16));
  return { ok: true, cheminLocal: enregistre.chemin, message: msgEnregistre(version) };
}

export interface OptionsInstallation {
  cles?: readonly string[];
}

/** Never throws: every failure is a result with its message. */
export async function installerMiseAJour(
  m: ManifesteMaj,
  utilisateur: string,
  progression: (p: ProgressionMaj) => void,
  options: OptionsInstallation = {},
): Promise<ResultatInstallation> {
  const verdict = verifierManifeste(m, options.cles);
  if (!verdict.valide) return { ok: false, message: verdict.raison || MSG_SIGNATURE_INVALIDE };
  progression({ pourcentage: 2, etape: ETAPE_SAUVEGARDE });
  try {
    await ecrireCopiePreventive(utilisateur);
  } catch (e) {
    // No installation without the copy: the user's data come first.
    return {
      ok: false,
      message: `Sauvegarde préventive impossible : ${messageErreur(e)}. Aucune mise à jour n'a été lancée ; vos données sont intactes.`,
    };
  }
  const attendu = empreinteManifeste(m);
  const nomFichier = nomFichierMaj(m);
  return hotePresent()
    ? parLHote(m, utilisateur, attendu, nomFichier, progression)
    : parLeNavigateur(m, utilisateur, attendu, nomFichier, progression);
}
