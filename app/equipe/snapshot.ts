// The data the LAN team server serves to collaborators' devices, as one JSON text.
// It carries every account's salts, digests and reconnection secrets, which the server
// needs to authenticate devices and never sends on: the text is handed to the host and
// never logged or shown.
import { cederLaMain } from '../commun/temps';
import produit from '../../produit.json';
import { lireParLotsDans, requete, transaction } from '../donnees/base';
import { TABLES_MODULES } from '../donnees/catalogue';
import { CLE_TOMBSTONES } from '../donnees/fiches';
import { fusionnerIdentite, type Structure } from '../donnees/identite';
import type { Fiche } from '../donnees/types';
import { CLE_INVITATIONS, type Invitation } from './invitations';

const TRANCHE = 2000;

/** Each invitation with its expiry in milliseconds, filled from its text when missing. */
export const avecExpirationMs = (liste: readonly Invitation[]) =>
  liste.map((i) =>
    typeof i.expire_le_ms === 'number' ? i : { ...i, expire_le_ms: Date.parse(String(i.expire_le)) || 0 },
  );

/**
 * `app_nom`, `app_version`, `identifiant_paquet`, `structure`, `comptes`, `invitations`,
 * `tables` (training records left out), `tombstones`, in this order. Built a slice of
 * records at a time so a large shop never freezes the page.
 */
export async function construireSnapshot(identiteEcran: Structure, invitationsMemoire: readonly Invitation[]) {
  const lu = await transaction(['parametres', 'comptes', 'meta', ...TABLES_MODULES], 'readonly', async (tx) => {
    const val = async (magasin: string, cle: string) =>
      (await requete(tx.objectStore(magasin).get(cle) as IDBRequest<{ valeur?: unknown } | undefined>))?.valeur;
    const structure = await val('parametres', 'structure');
    const comptes = await lireParLotsDans<unknown>(tx, 'comptes');
    const invitations = await val('meta', CLE_INVITATIONS);
    const tombstones = await val('meta', CLE_TOMBSTONES);
    const tables: Fiche[][] = [];
    for (const t of TABLES_MODULES) tables.push(await lireParLotsDans<Fiche>(tx, t));
    return { structure, comptes, invitations, tombstones, tables };
  });
  const morceaux = [
    `{"app_nom":${JSON.stringify(produit.nom)},"app_version":${JSON.stringify(produit.version)}`,
    `,"identifiant_paquet":${JSON.stringify(produit.identifiantPaquet)}`,
    `,"structure":${JSON.stringify(lu.structure === undefined ? identiteEcran : fusionnerIdentite(lu.structure))}`,
    `,"comptes":${JSON.stringify(lu.comptes)}`,
    `,"invitations":${JSON.stringify(avecExpirationMs(Array.isArray(lu.invitations) ? lu.invitations : invitationsMemoire))}`,
    ',"tables":{',
  ];
  for (let i = 0; i < TABLES_MODULES.length; i++) {
    const lignes: string[] = [];
    const fiches = lu.tables[i];
    for (let j = 0; j < fiches.length; j += TRANCHE) {
      for (const f of fiches.slice(j, j + TRANCHE)) if (f.est_formation !== true) lignes.push(JSON.stringify(f));
      if (fiches.length > TRANCHE) await cederLaMain();
    }
    morceaux.push(`${i ? ',' : ''}${JSON.stringify(TABLES_MODULES[i])}:[${lignes.join(',')}]`);
  }
  morceaux.push(`},"tombstones":${JSON.stringify(Array.isArray(lu.tombstones) ? lu.tombstones : [])}}`);
  return morceaux.join('');
}
