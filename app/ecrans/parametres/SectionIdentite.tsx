// Identity of the business as printed on every document. Typing changes a draft kept
// by this form: nothing unsaved shows elsewhere (the dashboard, documents) and a reload
// never takes back what looked saved; "Enregistrer l'identité" writes it.
import { useState } from 'react';
import { Bouton } from '../../commun/ui/Bouton';
import { Champ } from '../../commun/ui/Champ';
import { useCoquille } from '../../coquille/contexte';
import { PAYS, libellePays, paysParCode, type Structure } from '../../donnees/identite';
import { avecPays } from './parametres';

type CleTexte = 'nomOrganisme' | 'villeSignature' | 'signataireFonction' | 'signataireNom' | 'mentionsDroite';

export function SectionIdentite({ enregistrer }: { enregistrer: (identite: Structure) => Promise<boolean> }) {
  const { identite: enregistree } = useCoquille();
  // The draft and the saved identity it started from: another section's save (a logo)
  // changes the shell's identity, and only the fields typed here go over it.
  const [brouillon, setBrouillon] = useState<{ depart: Structure; identite: Structure } | null>(null);
  const identite = brouillon?.identite ?? enregistree;
  const definirIdentite = (suite: Structure) =>
    setBrouillon((b) => ({ depart: b?.depart ?? enregistree, identite: suite }));
  const changer = (cle: CleTexte, valeur: string) => definirIdentite({ ...identite, [cle]: valeur });
  const aEnregistrer = (): Structure => {
    if (!brouillon) return enregistree;
    const suite: Structure = { ...enregistree };
    const cible = suite as unknown as Record<string, unknown>;
    const depart = brouillon.depart as unknown as Record<string, unknown>;
    for (const [cle, valeur] of Object.entries(brouillon.identite)) if (valeur !== depart[cle]) cible[cle] = valeur;
    return suite;
  };
  const texte = (cle: CleTexte, libelle: string, largeur = '220px') => (
    <Champ libelle={libelle} largeur={largeur}>
      {(id) => (
        <input id={id} className="v-saisie" value={identite[cle]} onChange={(e) => changer(cle, e.target.value)} />
      )}
    </Champ>
  );
  return (
    <form
      className="v-grille"
      onSubmit={(e) => {
        e.preventDefault();
        // A failed save keeps the draft as typed.
        void enregistrer(aEnregistrer()).then((ok) => ok && setBrouillon(null));
      }}
    >
      {texte('nomOrganisme', 'Entreprise *', '100%')}
      <Champ libelle="Pays & devise" largeur="100%">
        {(id) => (
          <select
            id={id}
            className="v-saisie"
            value={paysParCode(identite.paysCode).code}
            onChange={(e) => definirIdentite(avecPays(identite, paysParCode(e.target.value)))}
          >
            {PAYS.map((p) => (
              <option key={p.code} value={p.code}>
                {libellePays(p)}
              </option>
            ))}
          </select>
        )}
      </Champ>
      {texte('villeSignature', 'Ville signature')}
      {texte('signataireFonction', 'Fonction')}
      {texte('signataireNom', 'Signataire')}
      <Champ libelle="Mentions en-tête A4" largeur="100%">
        {(id) => (
          <textarea
            id={id}
            className="v-saisie p-mentions"
            rows={3}
            value={identite.mentionsDroite}
            onChange={(e) => changer('mentionsDroite', e.target.value)}
          />
        )}
      </Champ>
      <div className="v-rangee v-champ--plein">
        <Bouton type="submit" variante="primaire">
          Enregistrer l'identité
        </Bouton>
      </div>
    </form>
  );
}
