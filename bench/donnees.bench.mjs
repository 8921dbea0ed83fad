// Record store, journal and credential figures, measured in headless Chromium.
import { lancerChromium } from '../outils/chromium.mjs';
import { servirEntree } from '../outils/banc.mjs';
import { afficher, mediane } from './mesures.mjs';

const serveur = await servirEntree('e2e/fixtures/donnees-entree.ts');
const navigateur = await lancerChromium();
try {
  // Saves per second, with the engine's strict durability and with its default, to see what the flush costs.
  for (const durabilite of ['strict', 'default']) {
    const page = await navigateur.newPage();
    await page.goto(serveur.url);
    await page.waitForFunction(() => document.title === 'pret');
    const debits = await page.evaluate(async (durabilite) => {
      const v = window.vestra;
      if (durabilite !== 'strict') {
        const original = IDBDatabase.prototype.transaction;
        IDBDatabase.prototype.transaction = function (stores, mode, options) {
          return original.call(this, stores, mode, options ? { ...options, durability: durabilite } : undefined);
        };
      }
      const n = 300;
      const resultats = [];
      for (let essai = 0; essai < 3; essai++) {
        const debut = performance.now();
        for (let i = 0; i < n; i++) {
          await v.enregistrerFiche(
            'ventes_factures',
            { numero: `VTE-${essai}-${i}`, quantite: i, prix_unitaire: 1000, client_nom: 'Client banc' },
            'banc',
          );
        }
        resultats.push(n / ((performance.now() - debut) / 1000));
      }
      return resultats;
    }, durabilite);
    afficher(
      `enregistrerFiche avec journal (durabilité ${durabilite})`,
      mediane(debits),
      'enregistrements/s',
      durabilite === 'strict' ? '≥ 300/s' : undefined,
    );
    await page.close();
  }

  const page = await navigateur.newPage();
  await page.goto(serveur.url);
  await page.waitForFunction(() => document.title === 'pret');
  const mesures = await page.evaluate(async () => {
    const v = window.vestra;
    const db = await v.ouvrirBase();
    const N = 20000;
    // Seed in bulk (one transaction each) so only the measured reads are timed.
    await v.transaction(['clients_repertoire', 'journal'], 'readwrite', async (tx) => {
      const clients = tx.objectStore('clients_repertoire');
      const journal = tx.objectStore('journal');
      let precedent = v.HASH_INITIAL;
      const t0 = Date.parse('2026-01-01T00:00:00.000Z');
      for (let i = 0; i < N; i++) {
        clients.put({
          id: `c-${i}`,
          code_client: `CLI-2026-${i}`,
          nom_complet: `Client numéro ${i}`,
          telephone: '+242 06 000 00 00',
          ville: 'Brazzaville — Poto-Poto',
          segment: 'Actif',
          statut: 'Actif',
          notes_client: 'Note de suivi du client pour le banc.',
          op_uuid: `op-${i}`,
          version_enregistrement: 1,
          cree_le: '2026-01-01T00:00:00.000Z',
          modifie_le: '2026-01-01T00:00:00.000Z',
          est_exemple: false,
          est_formation: false,
        });
        const e = {
          horodatage: new Date(t0 + i).toISOString(),
          utilisateur: 'banc',
          action: 'CREATION',
          cible: `clients_repertoire:c-${i}`,
          details: 'version=1',
          hash_precedent: precedent,
        };
        const entree = { id: crypto.randomUUID(), ...e, hash_courant: v.hashChaine(e) };
        journal.put(entree);
        precedent = entree.hash_courant;
      }
    });
    void db;
    const lecture = [];
    for (let i = 0; i < 5; i++) {
      const d = performance.now();
      const t = await v.lireTable('clients_repertoire');
      lecture.push(performance.now() - d);
      if (t.length !== N) throw new Error('table incomplète');
    }
    const verification = [];
    for (let i = 0; i < 5; i++) {
      const d = performance.now();
      const r = await v.verifierJournal();
      verification.push(performance.now() - d);
      if (!r.intact || r.total !== N) throw new Error('journal non intact');
    }
    const sel = v.hexAleatoire();
    const webcrypto = [];
    const secours = [];
    for (let i = 0; i < 3; i++) {
      let d = performance.now();
      await v.hacherSecret('123456', sel);
      webcrypto.push(performance.now() - d);
      d = performance.now();
      await v.pbkdf2Secours(new TextEncoder().encode('123456'), v.hexVersOctets(sel), v.ITERATIONS);
      secours.push(performance.now() - d);
    }
    return { lecture, verification, webcrypto, secours };
  });
  afficher("lecture d'une table de 20 000 fiches (médiane de 5)", mediane(mesures.lecture), 'ms', '< 150 ms');
  afficher('verifierJournal sur 20 000 entrées (médiane de 5)', mediane(mesures.verification), 'ms', '< 1000 ms');
  afficher('hacherSecret, WebCrypto, 600 000 itérations (médiane de 3)', mediane(mesures.webcrypto), 'ms');
  afficher('hacherSecret, repli @noble/hashes, 600 000 itérations (médiane de 3)', mediane(mesures.secours), 'ms');
} finally {
  await navigateur.close();
  await serveur.fermer();
}
