// Identity of the business as printed on every document. Every change is taken by the
// shell at once (documents made before saving already use it); saving writes it.
import { Bouton } from '../../commun/ui/Bouton';
import { Champ } from '../../commun/ui/Champ';
import { useCoquille } from '../../coquille/contexte';
import { PAYS, libellePays, paysParCode, type Structure } from '../../donnees/identite';
import { avecPays } from './parametres';

type CleTexte = 'nomOrganisme' | 'villeSignature' | 'signataireFonction' | 'signataireNom' | 'mentionsDroite';

export function SectionIdentite({ enregistrer }: { enregistrer: (identite: Structure) => Promise<void> }) {
  const { identite, definirIdentite } = useCoquille();
  const changer = (cle: CleTexte, valeur: string) => definirIdentite({ ...identite, [cle]: valeur });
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
        void enregistrer(identite);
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
