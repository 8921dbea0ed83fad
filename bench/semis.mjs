// Pages made ready for the benchmarks: the built page, an owner account made through
// the real set-up screen, realistic sales written straight into the page's store.
import { existsSync } from 'node:fs';
import { join } from 'node:path';

/** The built page's folder; a bench run before any build says so and ends quietly. */
export function distConstruit() {
  const dist = join(process.cwd(), 'dist');
  if (!existsSync(join(dist, 'index.html'))) {
    console.log('dist/ absent : lancez « npx vite build » (ou make bench) avant ce banc.');
    process.exit(0);
  }
  return dist;
}

/** Opens the page at `adresse` and makes its owner account, up to the dashboard. */
export async function creerProprietaire(page, adresse) {
  await page.goto(adresse);
  await page.getByLabel('Identifiant du Propriétaire *').fill('proprietaire');
  await page.getByLabel('Code PIN personnel (6 chiffres) *').fill('246810');
  await page.getByRole('button', { name: 'Créer le compte et démarrer' }).click();
  await page.getByRole('heading', { name: /^Tableau de bord — / }).waitFor();
}

/** Writes n sales (ids bench-0 … bench-{n-1}) into the store of the page's origin. */
export async function semerVentes(page, n) {
  await page.evaluate(
    (n) =>
      new Promise((ok, ko) => {
        const r = indexedDB.open('vestra_com_vestra_orvalis');
        r.onerror = () => ko(r.error);
        r.onsuccess = () => {
          const tx = r.result.transaction('ventes_factures', 'readwrite');
          const magasin = tx.objectStore('ventes_factures');
          const clients = [
            'Établissements Mabiala',
            'Boutique Okemba & Fils',
            'Dépôt Ngoma Services',
            'Quincaillerie Loemba',
            'Pharmacie du Centre',
          ];
          const articles = ['Sacs de ciment', 'Tôles ondulées', 'Riz parfumé 25 kg', 'Huile 5 L', 'Savon de Marseille'];
          const t0 = Date.parse('2025-01-01T00:00:00.000Z');
          for (let i = 0; i < n; i++) {
            const q = 1 + (i % 40);
            const pu = 500 * (1 + (i % 97));
            const verse = (i % 3) * 1000;
            const jour = new Date(t0 + (i % 700) * 86400000);
            magasin.put({
              id: `bench-${i}`,
              numero: `VTE-2026-${String(i).padStart(5, '0')}`,
              date_vente: `${String(jour.getUTCDate()).padStart(2, '0')}/${String(jour.getUTCMonth() + 1).padStart(2, '0')}/${jour.getUTCFullYear()}`,
              client_nom: `${clients[i % 5]} ${i % 313}`,
              designation: articles[i % 5],
              quantite: q,
              prix_unitaire: pu,
              montant_total: q * pu,
              montant_verse: verse,
              reste_a_payer: Math.max(0, q * pu - verse),
              mode_reglement: 'Espèces',
              statut: i % 11 === 0 ? 'Annulée' : 'Actif',
              observations: i % 7 === 0 ? 'Livraison au dépôt principal' : '',
              op_uuid: `op-${i}`,
              version_enregistrement: 1,
              cree_le: new Date(t0 + i * 60000).toISOString(),
              modifie_le: new Date(t0 + i * 60000).toISOString(),
              est_exemple: false,
              est_formation: false,
            });
          }
          tx.oncomplete = () => {
            r.result.close();
            ok();
          };
          tx.onerror = () => ko(tx.error);
        };
      }),
    n,
  );
}
